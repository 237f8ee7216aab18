#!/usr/bin/env bash
# Takes a picture of the console window on a virtual X display (Xvfb) and
# saves it as a PNG: docs/screenshot.png, the README's picture, by default.
#
#   tools/screenshot.sh [FILE [rbu-console options]]
#
# Without options the picture shows the automatic cycle fourteen seconds after
# the common start: the cement dose weighed, water and aggregates still
# filling, the journal's first lines. The options are those of
# rbu-console --help, for example the window three seconds after start:
#
#   tools/screenshot.sh /tmp/start.png --after-ticks 3
#
# RBU_CONSOLE names another build of the console; the picture is taken in the
# locale of LC_ALL, Russian unless set. RBU_SCALE=2 (a whole number) takes it
# at twice the scale (QT_SCALE_FACTOR) on a screen twice as large, into
# docs/screenshot-2x.png unless a file is named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=${RBU_SCALE:-1}
default=$root/docs/screenshot.png
[ "$scale" != 1 ] && default=$root/docs/screenshot-${scale}x.png
out=${1:-$default}
[ $# -gt 0 ] && shift
console=${RBU_CONSOLE:-$root/build/src/console/rbu-console}
if [ ! -x "$console" ]; then
  echo "No console at $console: build it first (./run or ./test)." >&2
  exit 1
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is missing (Debian packages xvfb and xauth)." >&2
  exit 1
fi
[ $# -eq 0 ] && set -- --click StartingPanel --after-ticks 14
mkdir -p "$(dirname "$out")"
LC_ALL=${LC_ALL:-ru_RU.UTF-8} QT_SCALE_FACTOR=$scale \
  xvfb-run -a -s "-screen 0 $((1280 * scale))x$((800 * scale))x24" \
  "$console" --screenshot "$out" "$@"
echo "$out"
