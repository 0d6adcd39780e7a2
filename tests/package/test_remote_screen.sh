#!/usr/bin/env bash
# The remote screen of "start.sh --vnc": by default its VNC server listens on loopback only; another
# address is refused without a password, and with one every viewer must give it; the screen ends with
# its program. Usage: test_remote_screen.sh <source dir>
set -euo pipefail
script="$(realpath "$1")/scripts/remote-screen.sh"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A port nobody listens on: the kernel's pick for a socket that is closed at once.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
listeners() { ss -ltnH "sport = :$1" | awk '{print $4}'; }

# The script says where it listens once its server is up, just before it starts the program.
wait_for_listener() {
    for _ in $(seq 100); do
        [ -n "$(listeners "$1")" ] && grep -q "remote-screen: VNC on" "$work/out" && return 0
        sleep 0.1
    done
    fail "nothing listens on port $1; the script said: $(cat "$work/out" "$work/err")"
}

# The security types a VNC server offers a viewer that speaks protocol 3.8 (1 none, 2 password).
security_types() {
    exec 3<>"/dev/tcp/127.0.0.1/$1"
    head -c 12 <&3 > /dev/null
    printf 'RFB 003.008\n' >&3
    local count
    count=$(head -c 1 <&3 | od -An -tu1 | tr -d ' ')
    head -c "$count" <&3 | od -An -tu1 | xargs
    exec 3<&-
}

echo "default: loopback only"
port=$(free_port)
HALYARD_VNC_PORT=$port "$script" sleep 30 > "$work/out" 2> "$work/err" &
screen=$!
wait_for_listener "$port"
for address in $(listeners "$port"); do
    case "$address" in
        127.0.0.1:"$port" | "[::1]:$port") ;;
        *) fail "the remote screen listens on $address" ;;
    esac
done
grep -q "127.0.0.1:$port only" "$work/out" || fail "no word of loopback: $(cat "$work/out")"
grep -q "ssh -L $port:localhost:$port" "$work/out" || fail "no word of the tunnel: $(cat "$work/out")"

echo "the screen ends with a stop of its script"
kill -TERM "$screen"
wait "$screen" || true
for _ in $(seq 50); do
    [ -z "$(listeners "$port")" ] && break
    sleep 0.1
done
[ -z "$(listeners "$port")" ] || fail "the VNC server outlived its script"

echo "another address without a password is refused"
port=$(free_port)
status=0
HALYARD_VNC_PORT=$port HALYARD_VNC_LISTEN=0.0.0.0 "$script" sleep 30 > "$work/out" 2> "$work/err" || status=$?
[ "$status" -eq 2 ] || fail "exit $status instead of 2"
grep -q "listening on 0.0.0.0 needs a password: set HALYARD_VNC_PASSWORD_FILE" "$work/err" ||
    fail "reason: $(cat "$work/err")"
[ -z "$(listeners "$port")" ] || fail "something listens after a refusal"

echo "another address with a password asks every viewer for it"
x11vnc -storepasswd "not-the-default" "$work/passwd" > /dev/null 2>&1
port=$(free_port)
HALYARD_VNC_PORT=$port HALYARD_VNC_LISTEN=0.0.0.0 HALYARD_VNC_PASSWORD_FILE="$work/passwd" \
    "$script" sleep 30 > "$work/out" 2> "$work/err" &
screen=$!
wait_for_listener "$port"
[ "$(listeners "$port")" = "0.0.0.0:$port" ] || fail "listens on $(listeners "$port")"
types=$(security_types "$port")
[ "$types" = "2" ] || fail "security types offered: '$types' (want only 2, the password)"

echo "the screen ends with its program"
port=$(free_port)
HALYARD_VNC_PORT=$port "$script" true > "$work/out" 2> "$work/err" || fail "$(cat "$work/err")"
sleep 0.5
[ -z "$(listeners "$port")" ] || fail "the VNC server outlived its program"
echo "PASS"
