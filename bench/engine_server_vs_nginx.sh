#!/usr/bin/env bash
# The engine's HTTP server against nginx (one worker, sendfile, no access log) on loopback: wrk at
# 1, 16 and 64 connections for 4 KiB and 1 MiB bodies. Prints requests/s, p99 latency, peak RSS and the
# ratio engine/nginx measured in the same run. Run on demand: bench/engine_server_vs_nginx.sh
# Settings: DURATION (wrk run length, default 10s), ROUNDS (runs per server and case, alternating,
# best kept; default 3), SIZES, CONNECTIONS, BENCH_BUILD_DIR (default build-bench), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DURATION=${DURATION:-10s}
ROUNDS=${ROUNDS:-3}
SIZES=${SIZES:-4096 1048576}
CONNECTIONS=${CONNECTIONS:-1 16 64}

source "$ROOT/bench/build_bench.sh"
bench_build engine_server_bench
SERVER=$BENCH_BUILD/bin/engine_server_bench
source "$ROOT/bench/nginx_peer.sh"

# Waits until the URL answers 200 with a body of the expected size.
wait_for() {
  local answer=""
  for _ in $(seq 100); do
    answer=$(curl -s -o /dev/null -w '%{http_code} %{size_download}' "$1" || true)
    [[ "$answer" == "200 $2" ]] && return 0
    sleep 0.1
  done
  echo "no 200 of $2 bytes from $1 (got: $answer)" >&2
  exit 1
}

# Peak resident memory of a process in kB.
peak_rss() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

# "Requests/sec" and the 99th percentile latency in ms of one wrk run.
measure() {
  local url=$1 connections=$2 threads=2
  if ((connections < 2)); then threads=1; fi
  wrk -t "$threads" -c "$connections" -d "$DURATION" --latency "$url" | awk '
    /Non-2xx or 3xx responses/ { print "wrk saw failed answers from " url > "/dev/stderr"; bad = 1 }
    /Requests\/sec/ { rps = $2 }
    $1 == "99%" {
      v = $2; unit = v; gsub(/[0-9.]/, "", unit); gsub(/[a-z]/, "", v)
      p99 = (unit == "us") ? v / 1000 : (unit == "s") ? v * 1000 : v
    }
    END { if (bad) rps = 0; printf "%s %.2f\n", rps, p99 }' url="$url"
}

mkdir -p "$WORK/www"
printf '%-8s %5s %12s %12s %7s %10s %10s %10s %10s\n' body conns engine_rps nginx_rps ratio \
  engine_p99 nginx_p99 engine_rss nginx_rss
# Keeps, for each URL, the run with the most requests/s of ROUNDS, the runs taking turns between the
# URLs (engine, nginx, engine, ...), so that a moment of load on the machine weighs on neither side alone.
# Prints "rps p99" of each URL on one line.
best_of_each() {
  local connections=$1 i rps p99
  shift
  local -a urls=("$@") best_rps=() best_p99=()
  for _ in $(seq "$ROUNDS"); do
    for i in "${!urls[@]}"; do
      read -r rps p99 < <(measure "${urls[$i]}" "$connections")
      if awk -v a="$rps" -v b="${best_rps[$i]:-0}" 'BEGIN { exit !(a > b) }'; then
        best_rps[$i]=$rps
        best_p99[$i]=$p99
      fi
    done
  done
  for i in "${!urls[@]}"; do printf '%s %s ' "${best_rps[$i]:-0}" "${best_p99[$i]:-0}"; done
  echo
}

for size in $SIZES; do
  head -c "$size" /dev/zero | tr '\0' 'b' > "$WORK/www/body"
  chmod -R a+rX "$WORK/www"

  "$SERVER" "$size" "$WORK/engine.port" &
  ENGINE=$!
  PIDS+=("$ENGINE")
  for _ in $(seq 100); do [[ -s "$WORK/engine.port" ]] && break; sleep 0.1; done
  ENGINE_URL="http://127.0.0.1:$(cat "$WORK/engine.port")/body"
  wait_for "$ENGINE_URL" "$size"

  NGINX_PORT=$(free_port)
  start_nginx "$WORK/www" "$NGINX_PORT"
  NGINX_URL="http://127.0.0.1:$NGINX_PORT/body"
  wait_for "$NGINX_URL" "$size"
  NGINX_WORKER=$(cat "/proc/$NGINX_MASTER/task/$NGINX_MASTER/children" | awk '{ print $1 }')

  for connections in $CONNECTIONS; do
    read -r engine_rps engine_p99 nginx_rps nginx_p99 < <(best_of_each "$connections" "$ENGINE_URL" "$NGINX_URL")
    ratio=$(awk -v a="$engine_rps" -v b="$nginx_rps" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    printf '%-8s %5s %12s %12s %7s %8sms %8sms %8sMB %8sMB\n' "$size" "$connections" "$engine_rps" \
      "$nginx_rps" "${ratio}x" "$engine_p99" "$nginx_p99" \
      "$(awk -v k="$(peak_rss "$ENGINE")" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(awk -v k="$(peak_rss "$NGINX_WORKER")" 'BEGIN { printf "%.1f", k / 1024 }')"
  done

  kill "$ENGINE" "$NGINX_MASTER"
  wait "$ENGINE" "$NGINX_MASTER" 2> /dev/null || true
  PIDS=()
  rm -f "$WORK/engine.port"
done
