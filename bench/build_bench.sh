# Shared by the benchmark scripts; sourced, not run. bench_build TARGET... configures one optimised build
# folder without sanitizers or tests, with every layer so that any benchmark's target links, and builds
# the targets. The same settings in every script keep the folder from being rebuilt from scratch when
# the scripts take turns. A failing step prints its log and stops the script.
# Settings: BENCH_BUILD_DIR (default build-bench in the source tree), JOBS (default 3).

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_BUILD=${BENCH_BUILD_DIR:-$BENCH_ROOT/build-bench}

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
