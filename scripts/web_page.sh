#!/usr/bin/env bash
# The game's page: serve it, or test it in headless chromium. scripts/web.sh calls this for its
# `serve` and `browser-test` commands.
#
#   scripts/web_page.sh serve [PORT]     serve build/web on 127.0.0.1 (default port 8080)
#   scripts/web_page.sh browser-test     the page's tests in headless chromium (needs build/web and
#                                        the native build/release/qor); installs chromium from
#                                        Debian and puppeteer-core from npm when missing
set -euo pipefail
cd "$(dirname "$0")/.."
page_dir=build/web

need_page() {
  if [ ! -f "$page_dir/index.html" ] || [ ! -f "$page_dir/qor.wasm" ]; then
    echo "web: there is no page in $page_dir; build it first with ./scripts/web.sh build" >&2
    exit 1
  fi
}

case "${1:-}" in
  serve)
    port="${2:-8080}"
    if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
      echo "web serve: the port must be a number from 1 to 65535, not '$port'" >&2
      exit 2
    fi
    need_page
    echo "the game: http://127.0.0.1:$port/ (serving $page_dir; stop with Ctrl+C)"
    # Only this machine can reach it; the wasm goes out as application/wasm, which browsers
    # compile while it downloads.
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page_dir"
    ;;
  browser-test)
    need_page
    if [ ! -x build/release/qor ]; then
      echo "web browser-test: the native build/release/qor is needed for the comparisons; build it first" >&2
      exit 1
    fi
    . scripts/script_steps.sh
    install_missing chromium > /dev/null
    # puppeteer-core, as the lock file pins it, kept under build/ so a rerun fetches nothing.
    tools=build/web-test
    mkdir -p "$tools"
    if ! cmp -s tests/web/package-lock.json "$tools/package-lock.json" || [ ! -d "$tools/node_modules/puppeteer-core" ]; then
      cp tests/web/package.json tests/web/package-lock.json "$tools/"
      (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
    fi
    exec node tests/web/browser_test.mjs --page "$page_dir" --qor build/release/qor \
      --modules "$tools/node_modules" --chromium "$(command -v chromium)" "${@:2}"
    ;;
  *)
    echo "usage: $0 serve [PORT] | browser-test [--only CASE,...] [--out DIR]" >&2
    exit 2
    ;;
esac
