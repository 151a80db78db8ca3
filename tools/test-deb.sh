#!/usr/bin/env bash
# tools/test-deb.sh: builds the Debian package (cpack -G DEB), installs it with
# apt-get, runs the installed programs from /usr, removes it with dpkg -r and
# takes away any package that the install brought in, so the machine's package
# set ends as it began. Needs root (sudo otherwise) and Debian's package lists.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if dpkg-query -W -f='${Status}' vesper 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-deb: a vesper package is installed already; leaving it alone (skipped)"
  exit 0
fi

# The same build folder as ./run.sh: an optimised build without tests.
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPER_TESTS=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/vesper_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vesper_*.deb)
deb="${debs[0]}"
echo "test-deb: built $(basename "$deb")"

work="$(mktemp -d)"
dpkg-query -W -f='${Package}:${Architecture}\n' | sort >"$work/before"
cleanup() {
  set +e
  $sudo dpkg -r vesper >/dev/null 2>&1
  $sudo dpkg --purge vesper >/dev/null 2>&1
  dpkg-query -W -f='${Package}:${Architecture}\n' | sort >"$work/after"
  mapfile -t added < <(comm -13 "$work/before" "$work/after")
  if [ ${#added[@]} -gt 0 ]; then
    echo "test-deb: removing what the install brought in: ${added[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq "${added[@]}" >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "test-deb: FAILED: $*" >&2; exit 1; }
install_deb() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1
}
if ! install_deb; then
  $sudo apt-get update -qq
  install_deb || { cat "$work/apt.log"; fail "apt-get install $deb"; }
fi

# Dependencies were worked out from the linked libraries.
depends="$(dpkg-query -W -f='${Depends}' vesper)"
for lib in libqt6core6 libqt6widgets6 libjpeg62-turbo libgsm1 libcurl4; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

version="$(/usr/bin/vesper-cli --version)"
[[ "$version" == "vesper-cli (Vesper) "* ]] || fail "vesper-cli --version printed: $version"
/usr/bin/vesper --version >/dev/null || fail "vesper --version"
ldd /usr/bin/vesper /usr/bin/vesper-cli | grep -q 'not found' && fail "a library is not found"
desktop-file-validate /usr/share/applications/vesper.desktop || fail "desktop entry"

# A fresh user: the per-user program folder is made and a page written there.
home="$work/home"
mkdir -p "$home"
cp /usr/share/vesper/audioimage.jpg "$home/a.jpg"
HOME="$home" XDG_DATA_HOME= VESPER_HOME= /usr/bin/vesper-cli new slideshow "$home/p.vsr" "$home/a.jpg" ||
  fail "vesper-cli new"
page="$(HOME="$home" XDG_DATA_HOME= VESPER_HOME= /usr/bin/vesper-cli page "$home/p.vsr")" || fail "vesper-cli page"
[ "$page" = "$home/.local/share/vesper/slideshow.html" ] || fail "page written to $page"

$sudo dpkg -r vesper >/dev/null || fail "dpkg -r vesper"
[ ! -e /usr/bin/vesper-cli ] && [ ! -e /usr/share/vesper ] && [ ! -e /usr/lib/libwarble.so.1 ] ||
  fail "files left after dpkg -r"
echo "test-deb: $version installed, ran and was removed"
