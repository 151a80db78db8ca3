#!/usr/bin/env bash
# Pictures against their peers, whole process against whole process, with
# hyperfine. Usage: bench/image/run.sh BUILD_DIR [WORK_DIR]
# Needs: hyperfine, giflib-tools (gif2rgb), imagemagick (convert),
# netpbm (pcxtoppm), libjpeg-turbo-progs (djpeg), libvips-tools.
set -euo pipefail
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for tool in hyperfine:hyperfine gif2rgb:giflib-tools; do
  command -v "${tool%%:*}" >/dev/null ||
    $sudo apt-get install -y -qq --no-install-recommends "${tool#*:}"
done
build="${1:?usage: run.sh BUILD_DIR [WORK_DIR]}"
work="${2:-/tmp/vesper-image-bench}"
cli="$build/bin/vesper-cli"
entry="$build/bin/image_entry_load"
convert=/usr/bin/convert
mkdir -p "$work/small" "$work/out"
cd "$work"

# Inputs: a 4000 x 3000 photo-like JPEG (smooth plasma with detail), the same
# picture as a 256-colour GIF, PCX and 8-bit BMP, and 200 JPEGs of 640 x 480.
if [ ! -f photo.jpg ]; then
  "$convert" -size 1000x750 -seed 7 plasma:fractal -resize 4000x3000! \
    \( -size 4000x3000 -seed 3 xc: +noise Gaussian -colorspace Gray \) \
    -compose overlay -composite -quality 90 photo.jpg
fi
[ -f x.gif ] || "$convert" photo.jpg -colors 256 x.gif
[ -f m.gif ] || "$convert" photo.jpg -resize 1000x800! -colors 256 m.gif   # one megapixel
[ -f x.pcx ] || "$convert" x.gif -type Palette x.pcx
[ -f x.bmp ] || "$convert" x.gif -type Palette -compress None BMP3:x.bmp
if [ ! -f small/199.jpg ]; then
  for i in $(seq 0 199); do
    "$convert" photo.jpg -crop 2400x1800+$(( (i * 37) % 1600 ))+$(( (i * 53) % 1200 )) \
      -resize 640x480! -quality 85 "small/$i.jpg"
  done
fi

run() { hyperfine -N -w 1 -r "${RUNS:-5}" --export-markdown "out/$1.md" "${@:2}"; }

run gif-decode "$cli image x.gif out/x.bmp" "gif2rgb -1 -o out/x.rgb x.gif"
run gif-1000x800 "$cli image m.gif out/m.bmp" "gif2rgb -1 -o out/m.rgb m.gif"
run gif-encode "$cli image x.bmp out/x.gif" "$convert x.bmp out/im.gif"
run pcx-decode "$cli image x.pcx out/p.bmp" "bash -c 'pcxtoppm x.pcx > out/p.ppm'"
run jpeg-decode "$cli image photo.jpg out/j.bmp" "djpeg -colors 128 -bmp -outfile out/d.bmp photo.jpg"
run entry "$entry -j 1 photo.jpg" \
  "bash -c 'vipsthumbnail photo.jpg -s 800x -o $work/out/t800.jpg && vipsthumbnail photo.jpg -s 100x100 -o $work/out/t100.jpg'"
run entries-200 "bash -c '$entry -j 1 small/*.jpg'" "bash -c '$entry -j 2 small/*.jpg'" \
  "bash -c 'vipsthumbnail -s 100x100 -o $work/out/%s_t.jpg small/*.jpg'"
if "$cli" new slideshow out/p.vsr photo.jpg 2>/dev/null && [ -f out/p.vsr ]; then
  run new-entry "$cli new slideshow out/p.vsr photo.jpg" \
    "bash -c 'vipsthumbnail photo.jpg -s 800x -o $work/out/t800.jpg && vipsthumbnail photo.jpg -s 100x100 -o $work/out/t100.jpg'"
  run new-200 "bash -c '$cli new slideshow out/p.vsr --time 5 small/*.jpg'" \
    "bash -c 'vipsthumbnail -s 100x100 -o $work/out/%s_t.jpg small/*.jpg'"
fi
cat out/*.md
