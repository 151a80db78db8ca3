#!/usr/bin/env bash
# usage: run.sh WORKDIR — the page players end to end in headless chromium.
# puppeteer-core, pinned by package-lock.json, is installed into WORKDIR the
# first time (npm ci); once there the run needs no network. Without chromium
# or without a way to install puppeteer-core the test is skipped (exit 77).
# The tools and folders come in the environment (see players.e2e.js).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"

if [ ! -x "${CHROMIUM:-}" ]; then
  echo "chromium not found: skipped (tools/install-deps.sh installs it)"
  exit 77
fi

mkdir -p "$work"
pinned=$(node -e 'console.log(require(process.argv[1]).dependencies["puppeteer-core"])' "$here/package.json")
installed=$(node -e 'try { console.log(require(process.argv[1]).version) } catch (e) { console.log("") }' \
  "$work/node_modules/puppeteer-core/package.json")
if [ "$installed" != "$pinned" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  if ! (cd "$work" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error); then
    echo "puppeteer-core $pinned could not be installed (offline?): skipped"
    exit 77
  fi
fi

export E2E_MODULES="$work/node_modules"
exec node --test --test-reporter=tap "$here/players.e2e.js"
