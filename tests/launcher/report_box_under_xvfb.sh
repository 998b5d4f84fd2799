#!/usr/bin/env bash
# The start-failure report on a virtual display: the box appears under the caption "Mirn Ostrel"
# and closes with Enter, after which the launcher ends with 1; then the end-to-end failure tests
# run again and must see the box and its exact text.
#
#   report_box_under_xvfb.sh LAUNCHER_EXE DRIVER_EXE WINE_PREFIX
#
# Exits 77 (skipped) where xvfb-run or xdotool is missing or no virtual display starts. The Wine
# prefix is one of its own: a Wine session whose desktop was made without a display cannot show
# windows later.
set -euo pipefail

skipped=77
if [ "${1:-}" != "--on-display" ]; then
	for tool in xvfb-run xdotool Xvfb; do
		command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit $skipped; }
	done
	started=$(mktemp -u)
	status=0
	MIRN_DISPLAY_STARTED=$started xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$@" || status=$?
	if [ ! -e "$started" ]; then
		echo "no virtual display could be started: skipped"
		exit $skipped
	fi
	rm -f "$started"
	exit $status
fi
shift
touch "$MIRN_DISPLAY_STARTED"
launcher=$1
driver=$2
export WINEPREFIX=$3
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64

work=$(mktemp -d)
launcher_pid=
finish() {
	[ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
	wineserver -k </dev/null >/dev/null 2>&1 || true
	wineserver -w </dev/null >/dev/null 2>&1 || true
	rm -rf "$work"
}
trap finish EXIT

# A warm server of this prefix, its descriptors away from the test runner's pipes.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
if [ ! -e "$WINEPREFIX/system.reg" ]; then
	timeout 120 "$wine" wineboot.exe -i </dev/null >/dev/null 2>&1
else
	timeout 120 "$wine" wineboot.exe </dev/null >/dev/null 2>&1
fi

# A package without its engine: the report box.
mkdir -p "$work/package"
cp "$launcher" "$work/package/MirnOstrel.exe"
"$wine" "$work/package/MirnOstrel.exe" </dev/null >/dev/null 2>&1 &
launcher_pid=$!

window=
for _ in $(seq 600); do
	window=$(xdotool search --name '^Mirn Ostrel$' 2>/dev/null | head -n 1 || true)
	[ -n "$window" ] && break
	kill -0 "$launcher_pid" 2>/dev/null || break
	sleep 0.1
done
if [ -z "$window" ]; then
	echo "FAILED: no window with the caption \"Mirn Ostrel\" appeared"
	exit 1
fi
echo "report box shown: window $window \"$(xdotool getwindowname "$window")\""
sleep 0.3
xdotool key --window "$window" Return

for _ in $(seq 100); do
	kill -0 "$launcher_pid" 2>/dev/null || break
	sleep 0.1
done
if kill -0 "$launcher_pid" 2>/dev/null; then
	echo "FAILED: the report box did not close with Enter"
	exit 1
fi
status=0
wait "$launcher_pid" || status=$?
launcher_pid=
if [ "$status" -ne 1 ]; then
	echo "FAILED: the launcher ended with $status after the report, not 1"
	exit 1
fi
echo "closed with Enter; the launcher ended with 1"

# The failure cases again, now with the box's caption, text and button read from Windows, and the
# engine's own exit codes, which must show no box.
cd "$work"
MIRN_TEST_REQUIRE_REPORT_BOX=1 timeout 180 "$wine" "$driver" --gtest_filter='launcher_start_failure.*:launcher_start/ExitCode.*' </dev/null
