#!/usr/bin/env bash
# Runs a command on the current X display or, when there is none, on a virtual desktop: Xvfb, openbox and
# a D-Bus session bus (unless one is already given).
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
echo "No display found: starting a virtual one on $display (Xvfb)."
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
bus=""
trap 'kill $wm $bus $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm=$!
export DISPLAY="$display"
# A desktop session has a session bus. Without one every GTK and WebKit process runs dbus-launch on its
# main thread to look for one (or start one) on the display.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  if read -r address bus < <(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1 | paste -sd' ') && [ -n "$address" ]; then
    export DBUS_SESSION_BUS_ADDRESS="$address"
  else
    echo "Could not start a session bus (dbus-daemon); going on without one."
  fi
fi
"$@"
