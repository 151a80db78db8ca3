#!/usr/bin/env bash
# usage: bench/players/run.sh BUILD_DIR [WORK_DIR]
# The page players: the templates' sizes, and ten minutes of GSM decoded by
# the players' decoder in chromium beside libgsm's untoast on the same file,
# in one run. Needs the build's gsm_ref and the e2e test's puppeteer-core
# (ctest -R players_e2e installs it), untoast (libgsm-tools) and chromium.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"

echo "== templates (gzip -9)"
total=0
for t in showwindow banner panorama motion audio; do
  raw=$(wc -c < "$build/bin/$t.sam")
  gz=$(gzip -9c "$build/bin/$t.sam" | wc -c)
  total=$((total + gz))
  printf '%-16s %6d bytes, %5d gzipped\n' "$t.sam" "$raw" "$gz"
done
printf '%-16s %19d gzipped\n' "all five" "$total"

echo "== ten minutes of GSM"
node "$here/make_sound.js" "$work/ten.pcm" 600
"$build/data/players/tests/gsm_ref" encode "$work/ten.pcm" "$work/ten.gsm"
ls -l "$work/ten.gsm" | awk '{print $5 " bytes"}'
hyperfine -N --warmup 1 --runs 10 --export-json "$work/untoast.json" "untoast -c -l $work/ten.gsm" >/dev/null
node -e 'const r = require(process.argv[1]).results[0];
  console.log(`untoast -c -l: median ${(r.median * 1000).toFixed(1)} ms (user ${(r.user * 1000).toFixed(1)} ms)`)' \
  "$work/untoast.json"
E2E_MODULES="$build/data/players/tests/e2e/node_modules" CHROMIUM="${CHROMIUM:-/usr/bin/chromium}" \
  node "$here/decode_in_chromium.js" "$build/../../data/players/gsm.js" "$work/ten.gsm"
