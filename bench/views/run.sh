#!/usr/bin/env bash
# The project window against the batch tool, whole process against whole
# process (hyperfine), and the repaint figures of both panes.
# Usage: bench/views/run.sh BUILD_DIR [WORK_DIR]
# Needs: hyperfine, imagemagick (convert).
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR [WORK_DIR]}" && pwd)"
work="${2:-/tmp/vesper-views-bench}"
cli="$build/bin/vesper-cli"
bench="$build/bin/views_bench"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/small" "$work/out"
cd "$work"

# 200 JPEGs of 640 x 480 and one 12-megapixel photo (4000 x 3000).
[ -f photo.jpg ] || convert -size 1000x750 -seed 7 plasma:fractal -resize 4000x3000! -quality 90 photo.jpg
if [ ! -f small/199.jpg ]; then
  for i in $(seq 0 199); do
    convert photo.jpg -crop 2400x1800+$(( (i * 37) % 1600 ))+$(( (i * 53) % 1200 )) \
      -resize 640x480! -quality 85 "small/$(printf %03d "$i").jpg"
  done
fi
"$cli" new slideshow out/s200.vsr small/*.jpg
"$cli" new slideshow out/photo.vsr photo.jpg

hyperfine -N -w 1 -r "${RUNS:-5}" --export-markdown out/open.md \
  "$bench open out/s200.vsr" "bash -c '$cli new slideshow out/p.vsr small/*.jpg'"
"$bench" paint out/s200.vsr | head -1
"$bench" paint out/photo.vsr | tail -1
cat out/open.md
