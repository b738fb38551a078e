#!/usr/bin/env bash
# Cached segments (4 KiB and 1 MiB files) served through the engine's local API ("/play/locals/" of the
# vrnd daemon) against nginx on loopback, under wrk at 1, 16 and 64 connections (CONNS). The engine's
# local server answers "Connection: close", so wrk connects anew for every request; the peer is nginx
# closing every connection after its reply too (keepalive_timeout 0; one worker, as the engine serves
# from one I/O thread; sendfile, no access log). Run on demand: bench/engine_api_vs_nginx.sh
#
# Both servers run on the same fixed processor(s) (SERVER_CPUS), each in its turn, and wrk on others
# (WRK_CPUS), so that neither side gets more of the machine than the other. Each round measures both,
# the side going first changing from round to round; the ratio of a round is engine / nginx of that
# round, and the figure printed is the median of the rounds' ratios with their least and greatest, beside
# each server's median requests/s and its spread (greatest minus least round, in percent of the median):
# a ratio whose range crosses 1 has not been decided by the run.
# wrk's socket errors of all runs of each server are printed by kind (connect/read/write/timeout): a
# reply cut in flight counts as a read error, a client left waiting past wrk's two seconds as a timeout.
# The least processor time per request of each server (engine_cpu_us, nginx_cpu_us: microseconds of user
# and system time of the serving process), how busy each server kept its processor (engine_busy,
# nginx_busy: the median of the rounds, in percent of one processor) and the engine's resident memory are
# printed beside them. A server well below 100% busy was not what limited its figure: wrk was (wrk
# copying 1 MiB replies takes about four times the processor time the server spends sending them, so
# wrk gets up to six processors). The daemon gets loopback service hosts and runs under the loopback
# guard; the script fails when the guard refused anything.
# Settings: DURATION (wrk run length, default 5s), ROUNDS (rounds per case, default 7), CONNS (connection
# counts, default "1 16 64"), SERVER_CPUS and WRK_CPUS (taskset lists; by default the last processor
# this script may use for the servers and up to six before it for wrk), NICE (the servers' and wrk's
# scheduling priority, so that other work on those processors takes less of them; default -10 as root,
# else 0), BODIES (which bodies: "small" 4 KiB, "large" 1 MiB; default both), VRND (an engine binary to
# measure instead of the one built here, e.g. a build from before a change), BENCH_BUILD_DIR (default
# build-bench), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DURATION=${DURATION:-5s}
ROUNDS=${ROUNDS:-7}
CONNS=${CONNS:-1 16 64}
BODIES=${BODIES:-small large}
# wrk and the servers need a descriptor per connection.
ulimit -n "$(ulimit -Hn)" 2> /dev/null || true

read -r -a ALLOWED < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
if [[ -z "${SERVER_CPUS:-}" || -z "${WRK_CPUS:-}" ]]; then
  if ((${#ALLOWED[@]} < 3)); then
    echo "bench: needs three processors (one for the servers, two for wrk), or SERVER_CPUS and WRK_CPUS" >&2
    exit 1
  fi
  count=${#ALLOWED[@]}
  SERVER_CPUS=${SERVER_CPUS:-${ALLOWED[count - 1]}}
  # On two processors wrk is the limit of the 1 MiB case, not the servers.
  first=$((count > 7 ? count - 7 : 0))
  WRK_CPUS=${WRK_CPUS:-$(
    IFS=,
    echo "${ALLOWED[*]:first:count-1-first}"
  )}
fi
if [[ -z "${NICE:-}" ]]; then
  NICE=0
  if [[ $(id -u) -eq 0 ]]; then NICE=-10; fi
fi
# One wrk thread per processor it runs on.
WRK_THREADS=$(taskset -c "$WRK_CPUS" python3 -c 'import os; print(len(os.sched_getaffinity(0)))')

source "$ROOT/bench/build_bench.sh"
bench_vrnd
source "$ROOT/bench/nginx_peer.sh"

rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Processor time (user and system, in clock ticks) a process has used so far, all its threads.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Every thread of process PID onto SERVER_CPUS, at priority NICE.
pin_server() {
  taskset -a -p -c "$SERVER_CPUS" "$1" > /dev/null
  renice -n "$NICE" -p $(ls "/proc/$1/task") > /dev/null
}

# "requests/s connect read write timeout cpu-us-per-request busy-percent" of one wrk run: the socket
# errors by kind, then the processor time the serving process PID used per request answered and in
# percent of the run's length.
measure() {
  local url=$1 connections=$2 pid=$3 threads=$WRK_THREADS before
  if ((connections < threads)); then threads=$connections; fi
  before=$(cpu_ticks "$pid")
  nice -n "$NICE" taskset -c "$WRK_CPUS" wrk -t "$threads" -c "$connections" -d "$DURATION" "$url" |
    awk -v before="$before" -v after_file="/proc/$pid/stat" -v tick="$(getconf CLK_TCK)" '
    / requests in / {
      requests = $1; seconds = $4; sub(/,$/, "", seconds)
      scale = (seconds ~ /ms$/) ? 0.001 : (seconds ~ /m$/) ? 60 : 1
      sub(/[a-z]+$/, "", seconds); seconds *= scale
    }
    /Socket errors/ { gsub(/,/, ""); errors = $4 " " $6 " " $8 " " $10 }
    /Requests\/sec/ { rps = $2 }
    END {
      getline stat < after_file; split(stat, field, " ")
      used = (field[14] + field[15] - before) * 1000000 / tick
      printf "%s %s %.1f %.0f\n", rps, (errors == "") ? "0 0 0 0" : errors, (requests > 0) ? used / requests : 0,
        (seconds > 0) ? used / seconds / 10000 : 0
    }'
}

mkdir -p "$WORK/data/cache"
head -c 4096 /dev/urandom > "$WORK/data/cache/small.ts"
head -c 1048576 /dev/urandom > "$WORK/data/cache/large.ts"

# Warnings and errors only: the per-request info lines would measure the log, not the server.
bench_start_vrnd "port=0&data_dir=$WORK/data&log_type=4&log_level=12&log_file=$WORK/data/vrn.log&$VRND_LOOPBACK_SERVICES" \
  "$WORK/vrnd.out" "$WORK/vrnd.err"
PIDS+=("$ENGINE")
wait_for "http://127.0.0.1:$ENGINE_PORT/state/ok"
pin_server "$ENGINE"

NGINX_PORT=$(free_port)
NGINX_CLOSE_PORT=$(free_port)
while [[ $NGINX_CLOSE_PORT == "$NGINX_PORT" ]]; do NGINX_CLOSE_PORT=$(free_port); done
# Only the server closing after each reply is measured; the kept-alive one comes with the shared setup.
start_nginx "$WORK/data" "$NGINX_PORT" "$NGINX_CLOSE_PORT"
wait_for "http://127.0.0.1:$NGINX_CLOSE_PORT/cache/small.ts"
# nginx's one worker serves the closing port: its processor time is what a reply costs nginx.
NGINX_WORKER=$(pgrep -P "$NGINX_MASTER" | head -n 1)
pin_server "$NGINX_MASTER"
pin_server "$NGINX_WORKER"

# "median least greatest" of numbers.
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }

# ROUNDS rounds of one case, each measuring the engine and nginx in turn (the engine first in odd rounds,
# nginx first in even ones). Prints the engine's and nginx's median requests/s with their spread in
# percent, the median, least and greatest ratio of a round, the socket errors of all runs of each side
# (connect/read/write/timeout), the least processor time per request of each and the median of how busy
# each kept its processor.
compare() {
  local engine_url=$1 nginx_url=$2 connections=$3 round side k rps cpu busy
  local -a engine=() nginx=() ratios=() kinds=() engine_errors=(0 0 0 0) nginx_errors=(0 0 0 0)
  local -a engine_busy=() nginx_busy=()
  local engine_cpu="" nginx_cpu=""
  for round in $(seq "$ROUNDS"); do
    local -a order=(engine nginx)
    if ((round % 2 == 0)); then order=(nginx engine); fi
    for side in "${order[@]}"; do
      if [[ $side == engine ]]; then
        read -r rps kinds[0] kinds[1] kinds[2] kinds[3] cpu busy < <(measure "$engine_url" "$connections" "$ENGINE")
        engine+=("$rps")
        engine_busy+=("$busy")
        for k in 0 1 2 3; do engine_errors[k]=$((engine_errors[k] + kinds[k])); done
        if [[ -z $engine_cpu ]] || awk -v a="$cpu" -v b="$engine_cpu" 'BEGIN { exit !(a < b) }'; then engine_cpu=$cpu; fi
      else
        read -r rps kinds[0] kinds[1] kinds[2] kinds[3] cpu busy < <(measure "$nginx_url" "$connections" "$NGINX_WORKER")
        nginx+=("$rps")
        nginx_busy+=("$busy")
        for k in 0 1 2 3; do nginx_errors[k]=$((nginx_errors[k] + kinds[k])); done
        if [[ -z $nginx_cpu ]] || awk -v a="$cpu" -v b="$nginx_cpu" 'BEGIN { exit !(a < b) }'; then nginx_cpu=$cpu; fi
      fi
    done
    ratios+=("$(awk -v a="${engine[-1]}" -v b="${nginx[-1]}" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')")
  done
  local IFS=/
  echo "$(spread "${engine[@]}") $(spread "${nginx[@]}") $(summary "${ratios[@]}") ${engine_errors[*]}" \
    "${nginx_errors[*]} $engine_cpu $nginx_cpu $(median "${engine_busy[@]}") $(median "${nginx_busy[@]}")"
}

median() { summary "$@" | cut -d ' ' -f 1; }

# "median spread-percent" of requests/s figures.
spread() { summary "$@" | awk '{ printf "%.0f %.0f", $1, ($1 > 0) ? ($3 - $2) * 100 / $1 : 0 }'; }

encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

echo "servers on processor(s) $SERVER_CPUS, wrk ($WRK_THREADS threads) on $WRK_CPUS, nice $NICE; $ROUNDS rounds of" \
  "$DURATION;" \
  "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%-8s %5s %11s %7s %11s %7s %7s %15s %10s %14s %14s %13s %12s %11s %10s\n' body conns engine_rps spread \
  nginx_rps spread ratio ratio_range engine_rss engine_errors nginx_errors engine_cpu_us nginx_cpu_us engine_busy \
  nginx_busy
for name in $BODIES; do
  ENGINE_URL="http://127.0.0.1:$ENGINE_PORT/play/locals/$name.ts?file=$(encode "$WORK/data/cache/$name.ts")"
  NGINX_URL="http://127.0.0.1:$NGINX_CLOSE_PORT/cache/$name.ts"
  wait_for "$ENGINE_URL"
  size=$(stat -c %s "$WORK/data/cache/$name.ts")
  for connections in $CONNS; do
    read -r engine_rps engine_spread nginx_rps nginx_spread ratio least greatest engine_errors nginx_errors \
      engine_cpu nginx_cpu engine_busy nginx_busy < <(compare "$ENGINE_URL" "$NGINX_URL" "$connections")
    printf '%-8s %5s %11s %6s%% %11s %6s%% %6.2fx %7.2f-%5.2fx %8sMB %14s %14s %13s %12s %10s%% %9s%%\n' "$size" \
      "$connections" "$engine_rps" "$engine_spread" "$nginx_rps" "$nginx_spread" "$ratio" "$least" "$greatest" \
      "$(rss_mb "$ENGINE")" "$engine_errors" "$nginx_errors" "$engine_cpu" "$nginx_cpu" "$engine_busy" "$nginx_busy"
  done
done
echo "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
bench_guard_check "$WORK/vrnd.err"
