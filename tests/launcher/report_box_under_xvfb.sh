#!/usr/bin/env bash
# The start-failure report on a virtual display: the box appears under the caption "Mirn Ostrel"
# and closes with Enter, after which the launcher ends with 1; then the end-to-end failure tests
# run again and must see the box and its exact text.
#
#   report_box_under_xvfb.sh STARTER_EXE DRIVER_EXE WINE_PREFIX
#
# It runs in the build's Wine prefix (made by scripts/wine-session.sh start) beside the other tests,
# with the launchers on a desktop of its own: the session's default desktop, made without a display
# by the other launcher tests, never shows a window. The session is left as it was found.
# Exits 77 (skipped) where xvfb-run or xdotool is missing, no virtual display starts or the prefix
# has not been made. Every step is bounded in time.
set -euo pipefail

skipped=77
if [ "${1:-}" != "--on-display" ]; then
	for tool in xvfb-run xdotool Xvfb; do
		command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit $skipped; }
	done
	if [ ! -e "${3:?usage: report_box_under_xvfb.sh STARTER_EXE DRIVER_EXE WINE_PREFIX}/system.reg" ]; then
		echo "the Wine prefix $3 is not made yet (scripts/wine-session.sh start): skipped"
		exit $skipped
	fi
	started=$(mktemp -u)
	status=0
	MIRN_DISPLAY_STARTED=$started timeout 280 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$@" || status=$?
	if [ ! -e "$started" ]; then
		echo "no virtual display could be started: skipped"
		exit $skipped
	fi
	rm -f "$started"
	exit $status
fi
shift
touch "$MIRN_DISPLAY_STARTED"
starter=$1
driver=$2
export WINEPREFIX=$3
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export MIRN_TEST_DESKTOP="mirn-report-box-$$"
wine=/usr/lib/wine/wine64

# Windows processes write to files, never to the test runner's pipes: a Wine service they start
# would inherit a pipe and hold the runner waiting.
work=$(mktemp -d)
starter_pid=
finish() {
	[ -n "$starter_pid" ] && kill "$starter_pid" 2>/dev/null || true
	rm -rf "$work"
}
trap finish EXIT
cd "$work"

# A package without its engine: the report box, left to the keyboard.
timeout 90 "$wine" "$starter" </dev/null >"$work/starter.log" 2>&1 &
starter_pid=$!

window=
for _ in $(seq 600); do
	window=$(xdotool search --name '^Mirn Ostrel$' 2>/dev/null | head -n 1 || true)
	[ -n "$window" ] && break
	kill -0 "$starter_pid" 2>/dev/null || break
	sleep 0.1
done
if [ -z "$window" ]; then
	cat "$work/starter.log"
	echo "FAILED: no window with the caption \"Mirn Ostrel\" appeared"
	exit 1
fi
echo "report box shown: window $window \"$(xdotool getwindowname "$window")\""
sleep 0.3
xdotool key --window "$window" Return

for _ in $(seq 100); do
	kill -0 "$starter_pid" 2>/dev/null || break
	sleep 0.1
done
if kill -0 "$starter_pid" 2>/dev/null; then
	echo "FAILED: the report box did not close with Enter"
	exit 1
fi
status=0
wait "$starter_pid" || status=$?
starter_pid=
cat "$work/starter.log"
if [ "$status" -ne 1 ]; then
	echo "FAILED: the launcher ended with $status after the report, not 1"
	exit 1
fi
echo "closed with Enter; the launcher ended with 1"

# The failure cases again, now with the box's caption, text and button read from Windows, and the
# engine's own exit codes, which must show no box.
status=0
MIRN_TEST_REQUIRE_REPORT_BOX=1 timeout 150 "$wine" "$driver" \
	--gtest_filter='launcher_start_failure.*:launcher_start/ExitCode.*' </dev/null >"$work/driver.log" 2>&1 || status=$?
cat "$work/driver.log"
exit $status
