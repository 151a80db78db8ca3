#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vesper
# need, and only those that are missing. Uses sudo when not root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libgl-dev
  libjpeg62-turbo-dev libgsm1-dev libcurl4-openssl-dev libmicrohttpd-dev libssl-dev libssh-dev
  # tests
  libgtest-dev libgmock-dev clang libclang-rt-14-dev python3 python3-pyftpdlib
  python3-openssl openssh-server openssh-client
  # installing and packaging: man pages, the desktop files' validators, the .deb
  pandoc desktop-file-utils appstream libxml2-utils shared-mime-info dpkg-dev
  # the page players' tests: node's test runner, the browser, untoast for the bench
  nodejs chromium libgsm-tools
  # a sound server the sound tests start themselves (null sink), parec/pacat
  pulseaudio pulseaudio-utils
  # running on a display-less machine, screenshots
  xvfb xauth
  # the text views' printing test reads its PDF back with pdftotext
  poppler-utils
)

# npm comes with some builds of nodejs (NodeSource's conflicts with Debian's npm).
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
