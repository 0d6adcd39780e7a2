#!/usr/bin/env bash
# Runs a program on a virtual screen (Xvfb) that a VNC viewer can watch and drive, and ends the screen
# with the program. The screen listens on loopback only: reach it from another machine through an SSH
# tunnel (ssh -L 5900:localhost:5900 this-host, then a viewer on localhost:5900).
#
#   scripts/remote-screen.sh PROGRAM [ARGS...]
#
# Settings (environment):
#   HALYARD_VNC_PORT            the VNC port (default 5900)
#   HALYARD_VNC_PASSWORD_FILE   a password file made with "x11vnc -storepasswd FILE": viewers must give it
#   HALYARD_VNC_LISTEN          an address other than loopback to listen on (0.0.0.0 for every interface);
#                               only with a password file, so nobody reaches the console unasked
set -euo pipefail

refuse() { echo "remote-screen: $*" >&2; exit 2; }

[ $# -gt 0 ] || refuse "no program given"
vnc_port=${HALYARD_VNC_PORT:-5900}
[[ "$vnc_port" =~ ^[0-9]+$ ]] && [ "$vnc_port" -ge 1 ] && [ "$vnc_port" -le 65535 ] ||
    refuse "HALYARD_VNC_PORT must be a port number, not \"$vnc_port\""

listen=(-localhost)
password=(-nopw)
if [ -n "${HALYARD_VNC_PASSWORD_FILE:-}" ]; then
    [ -r "$HALYARD_VNC_PASSWORD_FILE" ] || refuse "cannot read the password file $HALYARD_VNC_PASSWORD_FILE"
    password=(-rfbauth "$HALYARD_VNC_PASSWORD_FILE")
fi
if [ -n "${HALYARD_VNC_LISTEN:-}" ]; then
    [ -n "${HALYARD_VNC_PASSWORD_FILE:-}" ] ||
        refuse "listening on $HALYARD_VNC_LISTEN needs a password: set HALYARD_VNC_PASSWORD_FILE" \
               "(made with: x11vnc -storepasswd FILE)"
    listen=(-listen "$HALYARD_VNC_LISTEN")
    # An IPv4 address means that address alone, not every IPv6 interface beside it.
    [[ "$HALYARD_VNC_LISTEN" == *:* ]] || listen+=(-noipv6)
fi

listening() { [ -n "$(ss -ltnH "sport = :$vnc_port")" ]; }
listening && refuse "port $vnc_port is already in use (HALYARD_VNC_PORT chooses another)"

pids=()
work=$(mktemp -d)
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display itself and writes its number, so two screens never race for one.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=$(head -n 1 "$work/display")
[ -n "$display" ] || refuse "the virtual screen did not start"

x11vnc -display ":$display" -rfbport "$vnc_port" "${listen[@]}" "${password[@]}" -forever -shared \
       > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    listening && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
done
listening || refuse "the VNC server could not listen on port $vnc_port"

if [ -n "${HALYARD_VNC_LISTEN:-}" ]; then
    echo "remote-screen: VNC on $HALYARD_VNC_LISTEN:$vnc_port, password required"
else
    echo "remote-screen: VNC on 127.0.0.1:$vnc_port only; from another machine:" \
         "ssh -L $vnc_port:localhost:$vnc_port $(hostname), then a VNC viewer on localhost:$vnc_port"
fi
DISPLAY=":$display" "$@" &
pids+=($!)
wait "${pids[-1]}"
