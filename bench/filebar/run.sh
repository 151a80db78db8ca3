#!/usr/bin/env bash
# The file browser against its peers, in one run on generated inputs.
# Usage: bench/filebar/run.sh BUILD_DIR [WORK_DIR]
# Needs: imagemagick (convert), libvips-tools (vipsthumbnail).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [WORK_DIR]}"
work="${2:-/tmp/vesper-filebar-bench}"
bench="$build/bin/filebar_bench"
rounds="${ROUNDS:-9}"
mkdir -p "$work/out"
cd "$work"

# A folder of 10,000 files of which 20 are usable: pictures among text files.
if [ ! -f big/file09999.txt ]; then
  mkdir -p big
  ( cd big && for i in $(seq -f %05g 0 9999); do : > "file$i.txt"; done
    for i in $(seq -f %02g 0 19); do mv "file000$i.txt" "pic$i.jpg"; done )
fi
# A 12 MP photo-like JPEG.
[ -f photo12.jpg ] || convert -size 1000x750 -seed 7 plasma:fractal -resize 4000x3000! -quality 90 photo12.jpg

echo "== expanding a folder of 10,000 files (median of $rounds)"
"$bench" expand "$work/big" "$rounds"

echo "== previewing a 12 MP JPEG (median of $rounds)"
out=$("$bench" preview "$work/photo12.jpg" "$rounds")
echo "$out"
size=$(echo "$out" | awk '/preview_size/ {print $2}')
times=()
for r in $(seq "$rounds"); do
  s=$(date +%s%N)
  vipsthumbnail photo12.jpg -s "$size" -o "$work/out/thumb.jpg"
  e=$(date +%s%N)
  times+=($(( (e - s) / 1000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
awk -v us="$median" 'BEGIN { printf "vipsthumbnail_ms %.2f\n", us / 1000 }'
