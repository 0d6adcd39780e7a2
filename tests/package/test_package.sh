#!/usr/bin/env bash
# Builds the .deb with CPack, unpacks it into a temporary root and starts both programs from there:
# their --version and --help, and the console offscreen up to its main window, keeping its files in
# the per-user data folder. Usage: test_package.sh <build dir> <source dir>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/halyard_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libsqlite3-0; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed"
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/halyard usr/bin/gateway-sim usr/bin/halyard-collect usr/share/halyard/CDR.mdb \
            usr/share/applications/halyard.desktop usr/share/icons/hicolor/scalable/apps/halyard.svg \
            usr/share/man/man1/halyard.1.gz usr/share/man/man1/gateway-sim.1.gz \
            usr/share/man/man1/halyard-collect.1.gz usr/lib/systemd/system/halyard-collect.service \
            usr/share/doc/halyard/fleet.json.example; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
done
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$root/usr/share/applications/halyard.desktop" || fail "desktop entry"
fi
man -l "$root/usr/share/man/man1/halyard.1.gz" > /dev/null 2>&1 || zcat "$root/usr/share/man/man1/halyard.1.gz" | grep -q '^\.TH HALYARD' \
    || fail "halyard manual page"

version=$(grep -m1 -oP 'project\(Halyard VERSION \K[0-9.]+' "$source/CMakeLists.txt")
"$root/usr/bin/halyard" --version | grep -qx "halyard $version (build [0-9]*)" || fail "halyard --version"
"$root/usr/bin/gateway-sim" --version | grep -qx "gateway-sim $version" || fail "gateway-sim --version"
# --help works without a display and names the options the README promises.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/halyard" --help)
for option in --connect --data-dir --help --version; do
    [[ "$help" == *"$option"* ]] || fail "halyard --help lacks $option"
done
# The collector: its --help names its options and the unit starts the installed program (tests_collect
# checks that the sample fleet file is one the collector accepts).
collecthelp=$("$root/usr/bin/halyard-collect" --help)
for option in --fleet --store --data-dir --once --status; do
    [[ "$collecthelp" == *"$option"* ]] || fail "halyard-collect --help lacks $option"
done
"$root/usr/bin/halyard-collect" --version | grep -qx "halyard-collect $version" || fail "halyard-collect --version"
grep -q '^ExecStart=/usr/bin/halyard-collect ' "$root/usr/lib/systemd/system/halyard-collect.service" \
    || fail "the unit does not start /usr/bin/halyard-collect"
if command -v systemd-analyze > /dev/null; then
    systemd-analyze verify "$root/usr/lib/systemd/system/halyard-collect.service" 2>&1 | grep -v "ExecStart\|Command /usr/bin" \
        | grep -i "error\|unknown" && fail "systemd unit"
fi

# Every switch the simulator's README documents is in its --help.
simhelp=$("$root/usr/bin/gateway-sim" --help)
for option in $(grep -oP '^\| `\K--[a-z0-9-]+' "$source/sim/README.md" | sort -u); do
    [[ "$simhelp" == *"$option"* ]] || fail "gateway-sim --help lacks $option"
done

# The installed console starts offscreen to its main window and keeps its files in the per-user folder.
home="$work/home"
mkdir -p "$home"
shown=$(HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
        QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/halyard" --exit-when-shown)
echo "$shown"
[[ "$shown" == "main window shown; data folder $home/.local/share/halyard" ]] || fail "console start"
[ -f "$home/.local/share/halyard/Setting.xml" ] || fail "no Setting.xml in the per-user folder"
written=$(find "$root/usr" -newer "$deb" -type f | head -5)
[ -z "$written" ] || fail "the console wrote into the installation: $written"

# A bad command line is refused with exit code 2 and its reason, before a display is needed.
refused() {
    local reason=$1
    shift
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/halyard" "$@" 2> "$work/err"
    local status=$?
    set -e
    [ "$status" -eq 2 ] || fail "halyard $* exits with $status, not 2: $(cat "$work/err")"
    grep -qF -- "$reason" "$work/err" || fail "halyard $* says: $(cat "$work/err")"
}
refused "not a port number" --connect "host:99999"
refused "Unknown option 'bogus'." --bogus
refused "Missing value after '--data-dir'." --data-dir
refused "Unknown option 'bogus'." -platform offscreen --bogus
touch "$work/a-file"
refused "--data-dir: cannot make or write the folder $work/a-file/data" --data-dir "$work/a-file/data"
echo "package test passed"
