#!/usr/bin/env bash
# start_heap.sh <dist folder> <kelvory4 without the start heap> <heap: on|off> <screenshot folder>
# The environment with its start heap and a build of the same program without it, each started on
# a real X server and driven through the same steps: wait out the splash, type a script that
# builds a long text and asks for input, run it, and list the visible windows. Both must show the
# same windows and ask the same question. [heap] says whether the first build's heap carries the
# large-page advice (off where the memory checker owns the heap). Run under xvfb-run.
set -euo pipefail
export QT_QPA_PLATFORM=xcb
dist=$1
plain=$2
heap=$3
shots=$4
mkdir -p "$shots"
# Without transparent huge pages in the kernel there is nothing to advise.
[ -e /sys/kernel/mm/transparent_hugepage/enabled ] || heap=off
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

window() { timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null; }
until_in() { for _ in $(seq 1 300); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.2; done; return 1; }
# Whether the process's heap was advised to use large pages ("hg" among its VmFlags).
heap_advised() {
  awk '/\[heap\]/ { inHeap = 1; next } /^[0-9a-f]+-[0-9a-f]+ / { inHeap = 0 }
       inHeap && /^VmFlags:/ && / hg( |$)/ { found = 1 } END { exit !found }' "/proc/$1/smaps"
}

# run <name> <program>: one session; leaves $work/<name>.log (dialogs), .windows and .heap.
run() {
  local name=$1 program=$2
  mkdir -p "$work/$name"
  cp -a "$dist/." "$work/$name"
  cp "$program" "$work/$name/kelvory4"
  printf '%s\n' "ran" > "$work/$name.answers"
  (cd "$work/$name" && KELVORY_TEST_DIALOGS=$work/$name.answers KELVORY_TEST_LOG=$work/$name.log \
     exec "$work/$name/kelvory4") &
  local pid=$!
  window thesplash
  window Form1; sleep 0.5
  if heap_advised "$pid"; then echo on >"$work/$name.heap"; else echo off >"$work/$name.heap"; fi
  xdotool mousemove 1000 300 click 1
  for line in "application Demo;" "var s: string; i: integer;" "start" \
              "  for i := 1 to 20000 do s := s + 'ab';" "  s := input('length ' + inttostr(length(s)));" "stop."; do
    xdotool type --delay 5 "$line"; xdotool key Return
  done
  xdotool mousemove 810 197 click 1; sleep 0.3; xdotool mousemove 830 218 click 1 # Project > Run
  until_in "$work/$name.log" "InputBox|"
  sleep 0.5
  import -window root "$shots/$name.png" 2>/dev/null || true
  for id in $(xdotool search --onlyvisible --name .); do
    echo "$(xdotool getwindowname "$id") $(xdotool getwindowgeometry "$id" | tr -s ' \n' ' ' | sed 's/Window [0-9]* //')"
  done | sort >"$work/$name.windows"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

run with-heap "$dist/kelvory4"
run without-heap "$plain"

echo "--- dialogs with the start heap"; cat "$work/with-heap.log"
echo "--- windows with the start heap"; cat "$work/with-heap.windows"
# The script ran to its question: 20000 rounds of two letters.
grep -q "^InputBox|.*length 40000.*|ran$" "$work/with-heap.log"
diff "$work/with-heap.log" "$work/without-heap.log"
diff "$work/with-heap.windows" "$work/without-heap.windows"
test "$(cat "$work/with-heap.heap")" = "$heap"
test "$(cat "$work/without-heap.heap")" = off
echo "start heap: both builds ran the same"
