# Shared by the benchmark scripts; sourced, not run. bench_build TARGET... configures one optimised build
# folder without sanitizers or tests, with every layer so that any benchmark's target links, and builds
# the targets. The same settings in every script keep the folder from being rebuilt from scratch when
# the scripts take turns. A failing step prints its log and stops the script.
# Settings: BENCH_BUILD_DIR (default build-bench in the source tree), JOBS (default 3).

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Nothing a benchmark starts leaves the machine: the engine's and the app's loopback guard refuses any name
# or address outside loopback and says so on standard error ("loopback guard: refused").
export PALVUE_LOOPBACK_ONLY=1
# Start values that point every service an engine knows at a loopback port where nothing answers.
VRND_LOOPBACK_SERVICES="gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&time_host=127.0.0.1:9&service_host=127.0.0.1:9"

# bench_guard_check FILE: stops the script when FILE (a server's standard error) holds a guard refusal.
bench_guard_check() {
  if grep -s "loopback guard: refused" "$1" >&2; then
    echo "bench: a server reached for a host outside loopback" >&2
    exit 1
  fi
}
BENCH_BUILD=${BENCH_BUILD_DIR:-$BENCH_ROOT/build-bench}

# bench_vrnd: VRND names the engine binary to measure; unless the caller named one (a build from before a
# change, say), it is the optimised folder's, built now.
bench_vrnd() {
  if [[ -z "${VRND:-}" ]]; then
    bench_build vrnd
    VRND="$BENCH_BUILD/bin/vrnd"
  fi
}

# wait_for URL: waits, for ten seconds at most, until URL answers.
wait_for() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "$1" && return 0
    sleep 0.1
  done
  echo "no answer from $1" >&2
  return 1
}

# bench_start_vrnd START_TEXT OUT ERR: starts "$VRND" with that start text, its standard output into OUT and
# its standard error appended to ERR, and waits until it names its port: ENGINE is its process, ENGINE_PORT
# the port. Stops the script, showing what vrnd said, when it does not start.
bench_start_vrnd() {
  "$VRND" "$1" > "$2" 2>> "$3" &
  ENGINE=$!
  for _ in $(seq 100); do grep -q "listening on port" "$2" && break; sleep 0.1; done
  ENGINE_PORT=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$2")
  if [[ -z "$ENGINE_PORT" ]]; then
    cat "$2" >&2
    echo "vrnd did not start listening" >&2
    exit 1
  fi
}

bench_build() {
  local log
  log=$(mktemp)
  if ! cmake -S "$BENCH_ROOT" -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALVUE_SANITIZE=OFF \
    -DPALVUE_TESTS=OFF -DPALVUE_BENCH=ON -DPALVUE_PARTS= > "$log" 2>&1; then
    cat "$log" >&2
    echo "bench: configuring $BENCH_BUILD failed" >&2
    rm -f "$log"
    exit 1
  fi
  if ! cmake --build "$BENCH_BUILD" -j "${JOBS:-3}" --target "$@" > "$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "bench: building $* in $BENCH_BUILD failed" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}
