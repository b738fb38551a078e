#!/usr/bin/env bash
# Cached segments (4 KiB and 1 MiB files) served through the engine's local API ("/play/locals/" of the
# vrnd daemon) against nginx (one worker, sendfile, no access log) on loopback: wrk at 1, 16 and 64
# keep-alive connections (CONNS). Prints requests/s of both, the ratio engine/nginx measured in the same run
# and the engine's resident memory. The engine's local server answers "Connection: close", so wrk
# reconnects for every request; a second nginx server that also closes after each reply
# (keepalive_timeout 0) is measured beside it as the like-for-like peer (nginx_close, ratio_close). Run on demand: bench/engine_api_vs_nginx.sh
# wrk's socket errors (connect, read, write, time-out) of the engine's runs are summed and printed: a reply
# cut in flight counts as a read error. The daemon gets loopback service hosts and runs under the loopback
# guard; the script fails when the guard refused anything.
# Settings: DURATION (wrk run length, default 10s), ROUNDS (runs per server and case, alternating,
# best kept; default 3), CONNS (connection counts, default "1 16 64"), BENCH_BUILD_DIR (default
# build-bench), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DURATION=${DURATION:-10s}
ROUNDS=${ROUNDS:-3}
CONNS=${CONNS:-1 16 64}
# wrk and the servers need a descriptor per connection.
ulimit -n "$(ulimit -Hn)" 2> /dev/null || true

source "$ROOT/bench/build_bench.sh"
bench_build vrnd
BUILD=$BENCH_BUILD
source "$ROOT/bench/nginx_peer.sh"

VRND="$BUILD/bin/vrnd"

wait_for() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "$1" && return 0
    sleep 0.1
  done
  echo "no answer from $1" >&2
  return 1
}

rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# "requests/s socket-errors" of one wrk run.
requests_per_second() {
  local url=$1 connections=$2 threads=2
  if ((connections < 2)); then threads=1; fi
  wrk -t "$threads" -c "$connections" -d "$DURATION" "$url" | awk '
    /Socket errors/ { gsub(/,/, ""); errors = $4 + $6 + $8 + $10 }
    /Requests\/sec/ { rps = $2 }
    END { printf "%s %d\n", rps, errors }'
}

mkdir -p "$WORK/data/cache"
head -c 4096 /dev/urandom > "$WORK/data/cache/small.ts"
head -c 1048576 /dev/urandom > "$WORK/data/cache/large.ts"

# Warnings and errors only: the per-request info lines would measure the log, not the server.
"$VRND" "port=0&data_dir=$WORK/data&log_type=4&log_level=12&log_file=$WORK/data/vrn.log&$VRND_LOOPBACK_SERVICES" \
  > "$WORK/vrnd.out" 2> "$WORK/vrnd.err" &
ENGINE=$!
PIDS+=("$ENGINE")
for _ in $(seq 100); do grep -q "listening on port" "$WORK/vrnd.out" && break; sleep 0.1; done
ENGINE_PORT=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/vrnd.out")
if [[ -z "$ENGINE_PORT" ]]; then
  cat "$WORK/vrnd.out" >&2
  echo "vrnd did not start listening" >&2
  exit 1
fi
wait_for "http://127.0.0.1:$ENGINE_PORT/state/ok"

NGINX_PORT=$(free_port)
NGINX_CLOSE_PORT=$(free_port)
while [[ $NGINX_CLOSE_PORT == "$NGINX_PORT" ]]; do NGINX_CLOSE_PORT=$(free_port); done
start_nginx "$WORK/data" "$NGINX_PORT" "$NGINX_CLOSE_PORT"
wait_for "http://127.0.0.1:$NGINX_PORT/cache/small.ts"

# The most requests/s of ROUNDS runs against each URL, the runs taking turns between the servers, so
# that a moment of load on the machine weighs on neither side alone. Prints one figure per URL, then the
# socket errors of all runs against the first URL.
best_of_each() {
  local connections=$1 i rps errors first_errors=0
  shift
  local -a urls=("$@") best=()
  for _ in $(seq "$ROUNDS"); do
    for i in "${!urls[@]}"; do
      read -r rps errors < <(requests_per_second "${urls[$i]}" "$connections")
      if ((i == 0)); then first_errors=$((first_errors + errors)); fi
      if awk -v a="$rps" -v b="${best[$i]:-0}" 'BEGIN { exit !(a > b) }'; then best[$i]=$rps; fi
    done
  done
  echo "${best[@]} $first_errors"
}

encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

printf '%-8s %5s %12s %12s %7s %12s %11s %10s %13s\n' body conns engine_rps nginx_rps ratio nginx_close \
  ratio_close engine_rss engine_errors
for name in small large; do
  ENGINE_URL="http://127.0.0.1:$ENGINE_PORT/play/locals/$name.ts?file=$(encode "$WORK/data/cache/$name.ts")"
  NGINX_URL="http://127.0.0.1:$NGINX_PORT/cache/$name.ts"
  wait_for "$ENGINE_URL"
  size=$(stat -c %s "$WORK/data/cache/$name.ts")
  for connections in $CONNS; do
    read -r engine_rps nginx_rps close_rps engine_errors < <(best_of_each "$connections" "$ENGINE_URL" "$NGINX_URL" \
      "http://127.0.0.1:$NGINX_CLOSE_PORT/cache/$name.ts")
    ratio=$(awk -v a="$engine_rps" -v b="$nginx_rps" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    ratio_close=$(awk -v a="$engine_rps" -v b="$close_rps" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    printf '%-8s %5s %12s %12s %7s %12s %11s %8sMB %13s\n' "$size" "$connections" "$engine_rps" "$nginx_rps" \
      "${ratio}x" "$close_rps" "${ratio_close}x" "$(rss_mb "$ENGINE")" "$engine_errors"
  done
done
bench_guard_check "$WORK/vrnd.err"
