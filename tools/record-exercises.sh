#!/usr/bin/env bash
# Records the shipped exercises' expert and poor runs at the real console
# window: each run is a console on a virtual X display of its own (Xvfb, with
# openbox to maximise it), recording with --record, driven by the X server's
# mouse (xdotool) as an operator would drive it, and watched through its
# Modbus TCP map (read only, with mbpoll) to know when to press next.
#
#   tools/record-exercises.sh [EXERCISE...]
#
# writes exercises/EXERCISE/expert.rbu and poor.rbu for each exercise named
# (all six by default), all runs at once; each takes as long at the window
# as it does in the plant, the longest about five minutes. The expert run
# earns full marks; the poor run fails the critical criterion its comment
# names. An exercise with start conditions or events runs as a trainee runs
# it, with --exercise: its briefing begun with Enter, its start and events
# set by the console, its score dialog left open at the end. RBU_CONSOLE
# names another build of the console.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
console=${RBU_CONSOLE:-$root/build/src/console/rbu-console}
[ -x "$console" ] || {
  echo "No console at $console: build it first." >&2
  exit 1
}
for tool in Xvfb openbox xdotool mbpoll; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  }
done

# Where each command panel lies in the maximised window, its middle, in the
# window's own pixels (the layout places every panel at a fixed spot).
declare -A panel=(
  [StartingPanel]="312 91" [StopCyclePanel]="312 112" [StopPanel]="312 132"
  [MixerBoltInPanel]="273 174" [MixerBoltOutPanel]="352 174"
  [CementStartPanel]="469 90" [CementTaraPanel]="469 111" [CementStopPanel]="469 131"
  [CementBoltInPanel]="436 173" [CementBoltOutPanel]="504 173"
  [WaterStartPanel]="612 90" [WaterTaraPanel]="612 111" [WaterStopPanel]="612 131"
  [WaterBoltInPanel]="580 173" [WaterBoltOutPanel]="646 173"
  [InertStartPanel]="754 90" [InertTaraPanel]="754 111" [InertStopPanel]="754 131"
  [WeightTrnsprtStartPanel]="722 173" [WeightTrnsprtStopPanel]="789 173"
  [CmntBunk1LavelPanel]="39 146" [CmntBunk2LavelPanel]="119 146"
)

# --- what a run does at the window (DISPLAY, window, record, port set) ----

# The Modbus map: discrete inputs (-t 1) and input registers (-t 3).
read_map() { mbpoll -m tcp -p "$port" -0 -1 -t "$1" -r "$2" -c 1 127.0.0.1 2>/dev/null |
  sed -n 's/^\[[0-9]*\]:[[:space:]]*//p'; }
dosing() { read_map 1 $((7 + $1)); } # Dosing[1..3]
alarm() { read_map 1 15; } # "НЕТ ЦЕМЕНТА" shown
doses_in_mixer() { read_map 3 $((7 + $1)); } # PlumpCount[1..3]
loads() { read_map 3 11; } # PlumpCount[4]
batches() { read_map 3 12; }
selected_bunker() { read_map 3 13; }
ticks() { read_map 3 15; } # the low word of the ticks since the start
# The console's windows on the screen: its own, and a dialog over it.
windows_shown() { xdotool search --onlyvisible --pid "$consolePid" | wc -l; }

# wait_until COMMAND...: polls until it succeeds, for at most ten minutes.
wait_until() {
  local _
  for _ in $(seq 3000); do
    "$@" && return 0
    sleep 0.2
  done
  echo "$name: gave up waiting for: $*" >&2
  return 1
}
is() { [ "$("$1" "${@:2:$(($# - 2))}")" = "${*: -1}" ]; }
at_least() { [ "$("$1" "${@:2:$(($# - 2))}")" -ge "${*: -1}" ]; }

# press NAME: the mouse clicks the panel; the recording must then show the
# click taken (press) or refused (press_refused).
click_panel() {
  local xy=${panel[$1]}
  xdotool mousemove --window "$window" ${xy% *} ${xy#* } click 1
}
recorded() { grep -cxF "$1" "$record" || true; }
press_expecting() {
  local line=$1 name=$2 before
  before=$(recorded "$line")
  click_panel "$name"
  for _ in $(seq 50); do
    [ "$(recorded "$line")" -gt "$before" ] && return 0
    sleep 0.1
  done
  echo "$name: the recording does not show \"$line\"" >&2
  return 1
}
press() { press_expecting "click $1" "$1"; }
press_refused() { press_expecting "# not delivered: click $1" "$1"; }

# The other bunker selected and the cement dose started again.
restart_cement() {
  if [ "$(selected_bunker)" = 1 ]; then press CmntBunk2LavelPanel; else press CmntBunk1LavelPanel; fi
  press CementStartPanel
}

# A manual dose of cement weighed, discharged and the gate closed; on an
# empty bunker the other one, after `delay` seconds.
manual_cement_dose() {
  local delay=$1 before
  before=$(doses_in_mixer 1)
  press CementStartPanel
  wait_until is dosing 1 0
  if [ "$(alarm)" = 1 ]; then
    sleep "$delay"
    restart_cement
    wait_until is dosing 1 0
  fi
  press CementBoltInPanel
  wait_until at_least doses_in_mixer 1 $((before + 1))
  press CementBoltOutPanel
}

# The automatic cycle until `count` batches (or `seconds` ticks), each empty
# bunker answered after `delay` seconds.
cycle_until_batches() {
  local count=$1 delay=$2 seconds=${3:-1000000}
  while [ "$(batches)" -lt "$count" ] && [ "$(ticks)" -lt "$seconds" ]; do
    if [ "$(alarm)" = 1 ]; then
      sleep "$delay"
      restart_cement
      wait_until is alarm 0
    fi
    sleep 0.2
  done
}

# --- the runs ------------------------------------------------------------

manual-cement-dose_expert() {
  manual_cement_dose 0
}
# Fails "dose": the dose stopped at about 60 kg; a never enabled panel pressed.
manual-cement-dose_poor() {
  press CementStartPanel
  sleep 5.5
  press CementStopPanel
  press_refused StopCyclePanel
  press CementBoltInPanel
  wait_until at_least doses_in_mixer 1 1
  press CementBoltOutPanel
}

manual-load_expert() {
  press CementStartPanel
  press WaterStartPanel
  press InertStartPanel
  wait_until is dosing 1 0
  press CementBoltInPanel
  wait_until is dosing 2 0
  press WaterBoltInPanel
  wait_until is dosing 3 0
  press WeightTrnsprtStartPanel
  wait_until at_least doses_in_mixer 1 1
  press CementBoltOutPanel
  wait_until at_least doses_in_mixer 2 1
  press WaterBoltOutPanel
  wait_until at_least doses_in_mixer 3 1
  press WeightTrnsprtStopPanel
}
# Fails "load": the water is forgotten, so no load is ever in the mixer; the
# run goes on to the time limit.
manual-load_poor() {
  press CementStartPanel
  press InertStartPanel
  wait_until is dosing 1 0
  press CementBoltInPanel
  wait_until is dosing 3 0
  press WeightTrnsprtStartPanel
  wait_until at_least doses_in_mixer 1 1
  press CementBoltOutPanel
  wait_until at_least doses_in_mixer 3 1
  press WeightTrnsprtStopPanel
  sleep 110
}

auto-three-batches_expert() {
  press StartingPanel
  cycle_until_batches 3 1
}
# Fails "alarm": the empty bunker answered after 40 s; a never enabled panel
# pressed meanwhile.
auto-three-batches_poor() {
  press StartingPanel
  wait_until is alarm 1
  sleep 5
  press_refused StopCyclePanel
  cycle_until_batches 3 35
}

stop-and-restart_expert() {
  press StartingPanel
  cycle_until_batches 1 1
  sleep 2
  press StopPanel
  sleep 3
  press StartingPanel
  cycle_until_batches 2 1
}
# Fails "restart": the cycle started again 45 s after the common stop.
stop-and-restart_poor() {
  press StartingPanel
  cycle_until_batches 1 1
  sleep 2
  press StopPanel
  sleep 45
  press StartingPanel
  cycle_until_batches 2 1
}

manual-bunker-change_expert() {
  local _
  for _ in 1 2 3 4; do manual_cement_dose 1; done
}
# Fails "alarm": the cement start pressed again on the empty bunker, and the
# other bunker chosen only after 35 s.
manual-bunker-change_poor() {
  local _
  for _ in 1 2 3; do manual_cement_dose 0; done
  press CementStartPanel
  wait_until is dosing 1 0
  wait_until is alarm 1
  sleep 3
  press CementStartPanel
  sleep 32
  restart_cement
  wait_until is dosing 1 0
  press CementBoltInPanel
  wait_until at_least doses_in_mixer 1 4
  press CementBoltOutPanel
}

cement-supply-delay_expert() {
  press StartingPanel
  cycle_until_batches 2 1
}
# Fails "alarm": the empty bunkers from the minute on answered after 35 s.
cement-supply-delay_poor() {
  press StartingPanel
  cycle_until_batches 2 1 60
  cycle_until_batches 2 35
}

# --- one run on a display of its own -------------------------------------

# record_run EXERCISE KIND PORT
record_run() {
  local exercise=$1 kind=$2
  port=$3
  name="$exercise/$kind"
  record=$root/exercises/$exercise/$kind.rbu
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/rbu-record.XXXXXX")
  local pids=()
  # shellcheck disable=SC2064 # the pids and the folder as they are now
  trap "kill \${pids[*]} 2>/dev/null; wait 2>/dev/null; rm -rf '$work'" RETURN
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 3>&-
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  local toml=$root/exercises/$exercise/exercise.toml asExercise=()
  grep -qE '^\[start\]|^\[\[event\]\]' "$toml" && asExercise=(--exercise "$toml")
  TZ=Europe/Moscow LC_ALL=ru_RU.UTF-8 "$console" "${asExercise[@]}" --record "$record" \
    --record-overwrite --modbus "$port" >"$work/console.log" 2>&1 &
  local consolePid=$!
  pids+=("$consolePid")
  wait_until is batches 0
  if [ ${#asExercise[@]} -gt 0 ]; then
    # The briefing (the console's second window on the screen), begun as a
    # trainee begins it; then the console's window has the focus.
    wait_until at_least windows_shown 2
    xdotool key Return
    wait_until is windows_shown 1
  fi
  window=$(xdotool search --sync --onlyvisible --pid "$consolePid" | head -n 1)
  sleep 1
  "${exercise}_$kind"
  # Two more ticks, so that the last event is whole on the disk.
  sleep 2
  kill "$consolePid"
  wait "$consolePid" 2>/dev/null || true
  echo "$name: $(grep -c '^tickat' "$record") ticks recorded in $record"
}

all=(manual-cement-dose manual-load auto-three-batches stop-and-restart manual-bunker-change
  cement-supply-delay)
[ $# -gt 0 ] && all=("$@")
jobs=()
port=15600
for exercise in "${all[@]}"; do
  declare -F "${exercise}_expert" >/dev/null || {
    echo "no runs for the exercise $exercise" >&2
    exit 1
  }
  for kind in expert poor; do
    port=$((port + 1))
    (record_run "$exercise" "$kind" "$port") &
    jobs+=($!)
  done
done
status=0
for job in "${jobs[@]}"; do wait "$job" || status=1; done
exit "$status"
