#!/usr/bin/env bash
# Measures what the running game costs a player's machine: CPU as a share of
# one core and peak resident memory, over a scripted 20 seconds of play under
# Xvfb (depth 24), beside the floor (the same loop with nothing drawn), on
# classic SDL 1.2 and on sdl12-compat. Prints one table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${MORDAVEX_PLAY_SECONDS:-20}
compat_dir=/usr/lib/$(gcc -print-multiarch)/sdl12-compat
"$root/scripts/install-deps.sh" bench

build="$root/build"
cmake -S "$root" -B "$build" -DMORDAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mordavex frame_floor >/dev/null

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
# CPU time in nanoseconds, summed over the process's threads (schedstat is
# exact to the nanosecond, where /proc/PID/stat counts 10 ms ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {print sum}'; }
peak_kb() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }

# Plays for $seconds: pointer sweeps, slams held for a while, and N now and then.
play() {
  local left=$1 top=$2 end=$((SECONDS + seconds)) step=0
  while [ $SECONDS -lt $end ]; do
    for x in 60 160 260 360 460 560; do
      xdotool mousemove $((left + x)) $((top + 120))
      sleep 0.05
    done
    xdotool keydown space; sleep 0.4; xdotool keyup space
    step=$((step + 1))
    [ $((step % 3)) -eq 0 ] && xdotool key n
    sleep 0.2
  done
}

# Prints the game window's id once it is mapped; fails after ten seconds.
find_window() {
  local window
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Dovrik: MORDAVEX$' 2>/dev/null | head -n1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  echo "measure_play: no game window appeared" >&2
  return 1
}

# measure RUNTIME_LIBRARY_PATH PROGRAM: prints "cpu_percent peak_mb"
measure() {
  local libs=$1 program=$2
  (cd "$root" && LD_LIBRARY_PATH=$libs exec "$program") &
  local pid=$!
  local window X Y
  window=$(find_window) || { kill $pid 2>/dev/null; return 1; }
  X=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^X=\([0-9]*\)$/\1/p')
  Y=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^Y=\([0-9]*\)$/\1/p')
  xdotool mousemove $((X + 320)) $((Y + 240))
  sleep 2  # past start-up
  local before after
  before=$(cpu_ns $pid)
  local started=$(date +%s.%N)
  play "$X" "$Y"
  after=$(cpu_ns $pid)
  local elapsed
  elapsed=$(echo "$(date +%s.%N) - $started" | bc -l)
  local peak
  peak=$(peak_kb $pid)
  xdotool mousemove $((X + 320)) $((Y + 240)) key Escape
  wait $pid
  echo "$(echo "100 * ($after - $before) / (1000000000 * $elapsed)" | bc -l) $(echo "$peak / 1024" | bc -l)"
}

printf '| SDL | program | CPU, share of one core | peak memory |\n'
printf '|---|---|---|---|\n'
declare -A cpu mb
for runtime in classic compat; do
  libs=""
  [ $runtime = compat ] && libs=$compat_dir
  result=$(measure "$libs" "$build/frame_floor")
  read -r "cpu[$runtime.floor]" "mb[$runtime.floor]" <<< "$result"
  result=$(measure "$libs" "$build/mordavex")
  read -r "cpu[$runtime.game]" "mb[$runtime.game]" <<< "$result"
done
label() { [ "$1" = classic ] && echo "classic 1.2.15" || echo "sdl12-compat 1.2.60"; }
for runtime in classic compat; do
  printf '| %s | floor: the same loop, nothing drawn | %.1f %% | %.1f MB |\n' "$(label $runtime)" \
    "${cpu[$runtime.floor]}" "${mb[$runtime.floor]}"
  printf '| %s | mordavex | %.1f %% | %.1f MB |\n' "$(label $runtime)" "${cpu[$runtime.game]}" "${mb[$runtime.game]}"
done
ratio() { echo "$1 / $2" | bc -l; }
printf '\ngame / floor, CPU: classic %.2f, sdl12-compat %.2f\n' \
  "$(ratio "${cpu[classic.game]}" "${cpu[classic.floor]}")" "$(ratio "${cpu[compat.game]}" "${cpu[compat.floor]}")"
printf 'sdl12-compat / classic, the game'"'"'s CPU: %.2f\n' \
  "$(ratio "${cpu[compat.game]}" "${cpu[classic.game]}")"
printf 'sdl12-compat, the game'"'"'s peak memory: %.1f MB\n' "${mb[compat.game]}"
