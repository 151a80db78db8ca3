#!/usr/bin/env bash
# ./run.sh [project.vsr]: install what is missing, build, start Vesper.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/tools/install-deps.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPER_TESTS=OFF >/dev/null
cmake --build "$build" --target vesper vesper-cli vesper_data
args=()
for a in "$@"; do
  # The program runs from its own folder's settings; keep relative project paths working.
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
exec "$build/bin/vesper" "${args[@]}"
