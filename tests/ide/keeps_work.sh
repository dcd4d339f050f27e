#!/usr/bin/env bash
# keeps_work.sh <dist folder> <screenshot folder> — the environment keeps the user's work, on a
# real X server as a user meets it, in four starts of the program:
#   1. a script, Save As, the script edited, Create EXE: the project's P.KVL holds the edited script;
#   2. the program built in 1 still runs while Write EXE builds it again: the build succeeds;
#   3. Open, New, Create EXE: the build asks for a name and the project open before stays byte
#      for byte as it was;
#   4. a changed script, Exit: the question comes, Cancel keeps the program running, No ends it.
# Dialog answers come from KELVORY_TEST_DIALOGS and are written down through KELVORY_TEST_LOG; a
# screenshot of the whole screen is kept for the steps that matter. Run under xvfb-run.
set -euo pipefail
# The suite runs with the offscreen platform; these windows go to the X server.
export QT_QPA_PLATFORM=xcb
# The program ends by itself here, so the memory checker's leak report runs: it must not count
# what the X session's system libraries keep.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-system.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
dist=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a "$dist/." "$work/F"
mkdir -p "$work/project" "$work/elsewhere" "$work/before"
project=$work/project/Demo.kv3
shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }
fail() { echo "keeps work: $*" >&2; exit 1; }
# Waits until [file] holds [text].
until_in() { for _ in $(seq 1 300); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.2; done; fail "no '$2' in $1"; }
# Menus of the main window (the bar at 229, 0): File and Project, and their items.
file_menu() { xdotool mousemove 247 8 click 1; sleep 0.3; xdotool mousemove 275 "$1" click 1; }
file_new() { file_menu 28; }
file_open() { file_menu 50; }
file_save_as() { file_menu 72; }
file_exit() { file_menu 94; }
create_exe() {
  xdotool mousemove 331 8 click 1; sleep 0.3; xdotool mousemove 360 72 click 1
  timeout 60 xdotool search --sync --onlyvisible --name "^Executable Creation\$" >/dev/null
  sleep 0.5
  xdotool mousemove 637 585 click 1 # Write EXE
}
# Types [lines] into the script window's editor, where its caret is.
type_lines() { for line in "$@"; do xdotool type --delay 5 "$line"; xdotool key Return; done; }
# Starts the environment with the answers [lines...] for its dialogs; its log is $work/log<n>.
run=0
start_environment() {
  run=$((run + 1))
  printf '%s\n' "$@" > "$work/answers$run"
  : > "$work/log$run"
  (cd "$work" && KELVORY_TEST_DIALOGS=$work/answers$run KELVORY_TEST_LOG=$work/log$run exec "$work/F/kelvory4") &
  env_pid=$!
  log=$work/log$run
  timeout 60 xdotool search --sync --all --onlyvisible --pid "$env_pid" --name "^Form1\$" >/dev/null
  sleep 0.5
}
stop_environment() { kill "$env_pid" 2>/dev/null || true; wait "$env_pid" 2>/dev/null || true; }

# ---- 1. Save As, edit, Create EXE ---------------------------------------------------------------
start_environment "$project" "OK"
xdotool mousemove 1000 300 click 1
type_lines "application Demo;" "start" "  print('one');" "stop."
file_save_as
until_in "$log" "Save|"
# The answer is written down when the dialog returns, before the files are saved.
until_in "$work/project/Demo.KVL" "  print('one');"
xdotool mousemove 1000 300 click 1
xdotool key ctrl+Home
type_lines "{ edited }"
create_exe
until_in "$log" "Successfully Compiled in"
shot 1-built-after-edit
stop_environment
cat "$log"
[ "$(head -n 1 "$work/project/Demo.KVL")" = "{ edited }" ] || fail "the project's script is not the edited one"
cmp "$work/project/Demo.KVL" "$work/F/OUTPUT/Demo.kvl"
cmp "$project" "$work/F/OUTPUT/Demo.bin"

# ---- 2. Write EXE while the program built last runs -------------------------------------------
: > "$work/program-answers"
(cd "$work/elsewhere" && KELVORY_TEST_DIALOGS=$work/program-answers KELVORY_TEST_LOG=$work/program-log \
  exec "$work/F/OUTPUT/Demo") &
program_pid=$!
timeout 60 xdotool search --sync --onlyvisible --pid "$program_pid" >/dev/null
start_environment "$project" "OK"
file_open
until_in "$log" "Open|"
create_exe
until_in "$log" "Successfully Compiled in"
shot 2-built-while-running
stop_environment
cat "$log"
kill -0 "$program_pid" 2>/dev/null || fail "the running program ended"
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true
grep -q "Cannot create file" "$log" && fail "the build failed"
cmp "$work/F/OUTPUT/Demo" "$work/F/modern"
test -x "$work/F/OUTPUT/Demo"

# ---- 3. Open, New, Create EXE --------------------------------------------------------------------
cp "$project" "$work/project/Demo.KVL" "$work/before/"
start_environment "$project" "$work/project/Fresh.kv3" "OK"
file_open
until_in "$log" "Open|"
file_new
sleep 0.5
create_exe
until_in "$log" "Successfully Compiled in"
shot 3-new-project-built
stop_environment
cat "$log"
grep -q "^Save|.*|$work/project/Fresh.kv3\$" "$log" || fail "Create EXE after New asked no name"
cmp "$project" "$work/before/Demo.kv3"
cmp "$work/project/Demo.KVL" "$work/before/Demo.KVL"
cmp "$work/project/Fresh.kv3" "$work/F/newform.bin"
test -x "$work/F/OUTPUT/Fresh"

# ---- 4. Exit with changes -----------------------------------------------------------------------
start_environment "Cancel" "No"
xdotool mousemove 1000 300 click 1
type_lines "application Unsaved;"
file_exit
until_in "$log" "Save changes to Untitled?|Cancel"
sleep 1
kill -0 "$env_pid" 2>/dev/null || fail "Cancel ended the program"
xdotool search --all --onlyvisible --pid "$env_pid" --name "^Visual Kelvory 4.0 Professional\$" >/dev/null ||
  fail "the main window is gone after Cancel"
shot 4-exit-cancelled
file_exit
until_in "$log" "Save changes to Untitled?|No"
for _ in $(seq 1 100); do kill -0 "$env_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$env_pid" 2>/dev/null && fail "No did not end the program"
status=0
wait "$env_pid" || status=$?
cat "$log"
[ "$status" -eq 0 ] || fail "the program ended with $status"
[ "$(grep -c "Save changes to" "$log")" -eq 2 ] || fail "not asked once per Exit"
echo "keeps work: all steps passed"
