#!/usr/bin/env bash
# The text buffer on a 100 MB, 2-million-line HTML page, side by side with
# `wc -l` in one hyperfine run, then the HTML view's edit, undo, repaint and
# find times on the same page. Usage: bench/editor/run.sh BUILD_DIR [WORK_DIR]
# Needs: hyperfine, python3.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [WORK_DIR]}"
work="${2:-/tmp/vesper-editor-bench}"
mkdir -p "$work"
page="$work/page.html"

# 2,000,000 lines of markup, about 50 bytes each, CR LF line ends; the last
# lines carry a text found nowhere else.
if [ ! -f "$page" ]; then
  python3 - "$page" <<'PY'
import sys
rows = []
kinds = ['<p class="row">Line {0} of the generated page</p>',
         '<a href="page{0}.html" title="t">link {0}</a>',
         '<!-- comment {0} --><br>',
         '<td align=right>{0}</td><td>&amp; more</td>',
         '<param name="text{0}" value="Vesper Net">']
with open(sys.argv[1], 'w', newline='') as f:
    for i in range(2_000_000 - 3):
        f.write(kinds[i % 5].format(i).ljust(48) + '\r\n')
    f.write('<p>needle-near-the-end</p>\r\n<script>var x = 1;</script>\r\n</body>')
PY
fi
ls -l "$page"
cat "$page" > /dev/null # in the page cache for both

hyperfine -N -w 2 -r "${RUNS:-10}" --export-markdown "$work/load.md" \
  "wc -l $page" "$build/bin/text_buffer_load $page"
"$build/bin/text_buffer_load" -v "$page"
"$build/bin/text_view_bench" "$page" needle-near-the-end
