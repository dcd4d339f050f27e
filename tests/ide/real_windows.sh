#!/usr/bin/env bash
# real_windows.sh <dist folder> <screenshot folder> — the environment on a real X server, driven
# as a new user would: wait out the splash, drop a button, set its caption in the object
# inspector, type a script and run it, save the project, build it with "Windows Modern", and
# start the built program from another folder. Dialog answers come from KELVORY_TEST_DIALOGS;
# a screenshot of the whole screen is kept for every step. Run under xvfb-run.
set -euo pipefail
# The suite runs with the offscreen platform; these windows go to the X server.
export QT_QPA_PLATFORM=xcb
dist=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a "$dist/." "$work/F"
mkdir -p "$work/project" "$work/elsewhere"
shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }
# Waits until a visible window has exactly [title] (the machine may be slow).
window() { timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null; }
# Waits until [file] holds [text].
until_in() { for _ in $(seq 1 300); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.2; done; return 1; }
# The answers, in the order the dialogs come: the run's input box, Save As, the build's input
# box and its closing message box.
printf '%s\n' "ran" "$work/project/Demo.kv3" "built" "OK" > "$work/answers"
export KELVORY_TEST_DIALOGS=$work/answers KELVORY_TEST_LOG=$work/log
(cd "$work" && exec "$work/F/kelvory4") &
window thesplash; shot 1-splash
window Form1; sleep 0.5; shot 2-started
xdotool mousemove 377 8 click 1; sleep 0.3; xdotool mousemove 400 29 click 1; window About; sleep 0.3 # Help > About...
shot 2a-about-folded
xdotool mousemove 405 649 click 1; sleep 0.5 # the fold button
shot 2b-about-unfolded
xdotool mousemove 635 645 click 1; sleep 0.3 # OK
xdotool mousemove 360 36 click 1; sleep 0.3 # palette button 1: TButton
xdotool mousemove 260 220 mousedown 1 mousemove 300 240 mousemove 360 260 mouseup 1; sleep 0.5
shot 3-dropped
xdotool mousemove 170 635 click --repeat 2 1; sleep 0.3 # the inspector's Caption row
xdotool key ctrl+a type "Hello"; xdotool key Return; sleep 0.3
shot 4-caption
xdotool mousemove 1000 300 click 1
for line in "application Demo;" "var s: string;" "start" "  s := input('Hello from Demo');" "stop."; do
  xdotool type --delay 5 "$line"; xdotool key Return
done
xdotool mousemove 810 197 click 1; sleep 0.3; xdotool mousemove 830 218 click 1 # Project > Run
until_in "$work/log" "InputBox|Hello from Demo||ran"; sleep 0.5
shot 5-ran
xdotool mousemove 247 8 click 1; sleep 0.3; xdotool mousemove 270 72 click 1 # File > Save As
until_in "$work/log" "Save||"; sleep 0.5
shot 6-saved
xdotool mousemove 331 8 click 1; sleep 0.3; xdotool mousemove 360 72 click 1 # Create EXE...
window "Executable Creation"; sleep 0.5
shot 7-exe-dialog
xdotool mousemove 637 585 click 1 # Write EXE
until_in "$work/log" "Successfully Compiled in"
shot 8-built
kill %1 2>/dev/null || true
wait 2>/dev/null || true
cat "$work/log"
test -x "$work/F/OUTPUT/Demo"
cmp "$work/F/OUTPUT/Demo" "$work/F/modern"
cmp "$work/F/OUTPUT/Demo.bin" "$work/project/Demo.kv3"
grep -q "Hello" "$work/F/OUTPUT/Demo.bin" # the caption set in the inspector
grep -q "input('Hello from Demo')" "$work/F/OUTPUT/Demo.kvl"
# The built program, started from another folder, runs the script: its input box is the evidence.
printf 'answer\n' > "$work/answers2"
(cd "$work/elsewhere" && KELVORY_TEST_DIALOGS=$work/answers2 KELVORY_TEST_LOG=$work/log2 exec "$work/F/OUTPUT/Demo") &
for _ in $(seq 1 50); do grep -q "Hello from Demo" "$work/log2" 2>/dev/null && break; sleep 0.2; done
shot 9-built-program
kill %2 2>/dev/null || true
cat "$work/log2"
grep -q "^InputBox|.*|Hello from Demo|answer" "$work/log2"
echo "real windows: all steps passed"
