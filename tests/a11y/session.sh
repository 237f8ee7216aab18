#!/usr/bin/env bash
# Runs a command as an assistive technology would run on a desktop: on an X
# server of its own (Xvfb, on a display it finds free), with a session bus of
# its own and the accessibility bus started on it and switched on. Everything
# it starts is stopped again when the command ends, however it ends.
#
#   tests/a11y/session.sh COMMAND [ARG...]
#
# The command finds the X display in DISPLAY and the session bus in
# DBUS_SESSION_BUS_ADDRESS; Qt programs started from it publish their windows
# on the accessibility bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
set -euo pipefail

if [ "${1:-}" = "--inside-session" ]; then
  shift
  # The accessibility bus, started here rather than on demand so that it is
  # ours to stop.
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  trap 'kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.a11y.Bus.GetAddress >/dev/null 2>&1; then
      break
    fi
    sleep 0.1
  done
  # What a desktop's accessibility switch sets.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null
  status=0
  "$@" || status=$?
  exit "$status"
fi

for tool in Xvfb dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "session.sh: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

workdir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor given.
# -noreset: by default the server resets when its last client leaves, and a
# client that connects in that moment is dropped. The test's own bus library
# opens and closes a connection (to look for the accessibility bus on the
# root window) just as the console connects, so the console's first start
# would now and then fail with no usable display.
# The file is made before Xvfb starts: the redirection of a command started
# in the background is made in the child, which may run after the loop below
# first reads the file.
: >"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" \
  >"$workdir/xvfb.log" 2>&1 &
xvfb=$!
display=
for _ in $(seq 1 100); do
  display=$(tr -d '[:space:]' <"$workdir/display")
  [ -n "$display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "session.sh: Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "session.sh: Xvfb named no display within 10 s" >&2
  exit 1
fi

# In the background, so that a stop asked of this script (CTest's timeout,
# Ctrl+C) reaches the session at once; the X server goes with the session,
# and the console and the buses with it.
env DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0 \
  dbus-run-session -- "$0" --inside-session "$@" &
session=$!
trap 'kill "$session" 2>/dev/null || true' TERM INT
status=0
wait "$session" || status=$?
# A signal ends the wait early; the session still has to end.
wait "$session" 2>/dev/null || true
exit "$status"
