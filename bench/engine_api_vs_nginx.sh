#!/usr/bin/env bash
# Cached segments (4 KiB and 1 MiB files) served through the engine's local API ("/play/locals/" of the
# vrnd daemon) against nginx (one worker, sendfile, no access log) on loopback: wrk at 1, 16 and 64
# keep-alive connections (CONNS). Prints requests/s of both, the ratio engine/nginx measured in the same run
# and the engine's resident memory. The engine's local server answers "Connection: close", so wrk
# reconnects for every request; a second nginx server that also closes after each reply
# (keepalive_timeout 0) is measured beside it as the like-for-like peer (nginx_close, ratio_close). Run on demand: bench/engine_api_vs_nginx.sh
# wrk's socket errors of all the engine's runs, and of nginx closing, are printed by kind
# (connect/read/write/timeout): a reply cut in flight counts as a read error, a client left waiting past
# wrk's two seconds as a timeout. The least processor time per request of the engine and of nginx closing
# (engine_cpu_us, close_cpu_us: microseconds of user and system time of the serving process) is printed
# beside them: on a loaded machine it says more of the work a reply costs than the rate does. The daemon
# gets loopback service hosts and runs under the loopback guard; the script fails when the guard refused
# anything.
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

# Processor time (user and system, in clock ticks) a process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# "requests/s connect read write timeout cpu-us-per-request" of one wrk run: the socket errors by kind,
# then the processor time the serving process PID used per request answered, a figure the machine's
# load moves less than the rate.
requests_per_second() {
  local url=$1 connections=$2 pid=$3 threads=2 before
  if ((connections < 2)); then threads=1; fi
  before=$(cpu_ticks "$pid")
  wrk -t "$threads" -c "$connections" -d "$DURATION" "$url" | awk -v before="$before" -v after_file="/proc/$pid/stat" \
    -v tick="$(getconf CLK_TCK)" '
    / requests in / { requests = $1 }
    /Socket errors/ { gsub(/,/, ""); errors = $4 " " $6 " " $8 " " $10 }
    /Requests\/sec/ { rps = $2 }
    END {
      getline stat < after_file; split(stat, field, " ")
      used = (field[14] + field[15] - before) * 1000000 / tick
      printf "%s %s %.1f\n", rps, (errors == "") ? "0 0 0 0" : errors, (requests > 0) ? used / requests : 0
    }'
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

# The most requests/s of ROUNDS runs against each URL ("URL PID" pairs: PID serves the URL), the runs
# taking turns between the servers, so that a moment of load on the machine weighs on neither side alone.
# Prints one figure per URL, the socket errors of all runs against the first and the last URL (as
# connect/read/write/timeout), then the least processor time per request of their servers.
best_of_each() {
  local connections=$1 i k rps cpu
  shift
  local -a urls=() pids=() best=() least=() kinds=() first=(0 0 0 0) last=(0 0 0 0)
  while (($# > 0)); do
    urls+=("$1")
    pids+=("$2")
    shift 2
  done
  for _ in $(seq "$ROUNDS"); do
    for i in "${!urls[@]}"; do
      read -r rps kinds[0] kinds[1] kinds[2] kinds[3] cpu < <(requests_per_second "${urls[$i]}" "$connections" \
        "${pids[$i]}")
      for k in 0 1 2 3; do
        if ((i == 0)); then first[k]=$((first[k] + kinds[k])); fi
        if ((i == ${#urls[@]} - 1)); then last[k]=$((last[k] + kinds[k])); fi
      done
      if awk -v a="$rps" -v b="${best[$i]:-0}" 'BEGIN { exit !(a > b) }'; then best[$i]=$rps; fi
      if [[ -z "${least[$i]:-}" ]] || awk -v a="$cpu" -v b="${least[$i]}" 'BEGIN { exit !(a < b) }'; then
        least[$i]=$cpu
      fi
    done
  done
  # The error kinds are joined by "/" ("${best[@]}" stays one word per figure).
  local IFS=/
  echo "${best[@]} ${first[*]} ${last[*]} ${least[0]} ${least[${#urls[@]} - 1]}"
}

encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# nginx's one worker serves both of its ports: its processor time is read during the closing runs.
NGINX_WORKER=$(pgrep -P "$NGINX_MASTER" | head -n 1)
printf '%-8s %5s %12s %12s %7s %12s %11s %10s %14s %14s %14s %13s\n' body conns engine_rps nginx_rps ratio nginx_close \
  ratio_close engine_rss engine_errors close_errors engine_cpu_us close_cpu_us
for name in small large; do
  ENGINE_URL="http://127.0.0.1:$ENGINE_PORT/play/locals/$name.ts?file=$(encode "$WORK/data/cache/$name.ts")"
  NGINX_URL="http://127.0.0.1:$NGINX_PORT/cache/$name.ts"
  wait_for "$ENGINE_URL"
  size=$(stat -c %s "$WORK/data/cache/$name.ts")
  for connections in $CONNS; do
    read -r engine_rps nginx_rps close_rps engine_errors close_errors engine_cpu close_cpu < <(best_of_each "$connections" \
      "$ENGINE_URL" "$ENGINE" "$NGINX_URL" "$NGINX_WORKER" "http://127.0.0.1:$NGINX_CLOSE_PORT/cache/$name.ts" \
      "$NGINX_WORKER")
    ratio=$(awk -v a="$engine_rps" -v b="$nginx_rps" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    ratio_close=$(awk -v a="$engine_rps" -v b="$close_rps" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    printf '%-8s %5s %12s %12s %7s %12s %11s %8sMB %14s %14s %14s %13s\n' "$size" "$connections" "$engine_rps" \
      "$nginx_rps" "${ratio}x" "$close_rps" "${ratio_close}x" "$(rss_mb "$ENGINE")" "$engine_errors" "$close_errors" \
      "$engine_cpu" "$close_cpu"
  done
done
bench_guard_check "$WORK/vrnd.err"
