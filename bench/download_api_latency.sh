#!/usr/bin/env bash
# How long vrnd's local API keeps callers waiting while its download queue works: a queue of QUEUE
# (default 900) stored tasks, one running HLS task of BIG_SEGMENTS (default 49000) segments that keeps
# saving its index (at the speed ratio BIG_RATIO, default 1: paced by play time as a task is unless
# told otherwise; one download at a time, so the tasks added behind it wait), the removal of a
# download whose folder holds FILL_FILES files of FILL_MIB MiB (default 1000 x 2 MiB, allocated on the
# disk), and CLIENTS (default 50) clients that each add and remove ROUNDS (default 40) tasks, while one
# more client (bench/download_api_load.cpp) polls "/state/ok" every 10 ms. Prints the poll's
# p50, p99 and max and the add's and remove's p99 and max, beside nginx answering the same calls from
# static files under the same load (the peer: a server with no work behind its answers), and the ratio
# vrnd / nginx. The sides take turns, RUNS times (default 1); each keeps its best run. BEFORE_VRND, when
# it names another vrnd (an earlier build kept aside), runs as a third side in the same turns, printed
# beside ours.
# The engine's service hosts name a loopback port where nothing answers; nothing leaves the machine.
# Run on demand: bench/download_api_latency.sh
# Settings: QUEUE, BIG_SEGMENTS, BIG_RATIO, FILL_FILES, FILL_MIB, CLIENTS, ROUNDS, RUNS, BEFORE_VRND,
# BENCH_BUILD_DIR, JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
QUEUE=${QUEUE:-900}
BIG_SEGMENTS=${BIG_SEGMENTS:-49000}
FILL_FILES=${FILL_FILES:-1000}
FILL_MIB=${FILL_MIB:-2}
CLIENTS=${CLIENTS:-50}
ROUNDS=${ROUNDS:-40}
RUNS=${RUNS:-1}
BIG_RATIO=${BIG_RATIO:-1}
BEFORE_VRND=${BEFORE_VRND:-}

source "$ROOT/bench/build_bench.sh"
bench_build vrnd download_api_load
VRND="$BENCH_BUILD/bin/vrnd"
LOAD="$BENCH_BUILD/bin/download_api_load"
source "$ROOT/bench/nginx_peer.sh"
stop_all() {
  if [[ -f "$WORK/engine.pid" ]]; then kill "$(cat "$WORK/engine.pid")" 2> /dev/null || true; fi
  cleanup
}
trap stop_all EXIT

encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# The long film: one small segment file under BIG_SEGMENTS queries.
mkdir -p "$WORK/cdn/vod"
head -c $((188 * 64)) /dev/urandom > "$WORK/cdn/vod/seg.ts"
python3 - "$BIG_SEGMENTS" > "$WORK/cdn/vod/long.m3u8" << 'PY'
import sys
print("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0")
for i in range(int(sys.argv[1])):
    print("#EXTINF:1.000,\nseg.ts?n=%d" % i)
print("#EXT-X-ENDLIST")
PY
# The loopback responder behind every service host, so that no request of the engine waits on a
# time-out.
SERVICES_PORT=$(free_port)
python3 "$ROOT/bench/services_responder.py" "$SERVICES_PORT" > /dev/null 2>&1 &
PIDS+=($!)
SERVICES="127.0.0.1:$SERVICES_PORT"
for _ in $(seq 100); do curl -s -o /dev/null "http://$SERVICES/" && break; sleep 0.1; done
# The peer's answers, one static file per call.
mkdir -p "$WORK/cdn/state" "$WORK/cdn/download"
printf 'OK' > "$WORK/cdn/state/ok"
printf '{"code":1,"msg":"add task success"}' > "$WORK/cdn/download/add"
printf '{"code":1,"msg":" successes"}' > "$WORK/cdn/download/remove"
NGINX_PORT=$(free_port)
start_nginx "$WORK/cdn" "$NGINX_PORT"
CDN="http://127.0.0.1:$NGINX_PORT"
for _ in $(seq 100); do curl -s -o /dev/null "$CDN/state/ok" && break; sleep 0.1; done

# A stored queue of QUEUE paused tasks, so that every save of the queue is a full one.
make_state() {
  python3 - "$1" "$QUEUE" "$CDN" > "$2" << 'PY'
import json, sys
home, count, cdn = sys.argv[1], int(sys.argv[2]), sys.argv[3]
items = [{"taskid": "q%d" % i, "id": "q%d" % i, "url": "%s/q%d.mp4" % (cdn, i), "filepath": "%s/q%d.mp4" % (home, i),
          "dataDirectory": home, "downloadtype": 1, "mediatype": "mp4", "state": 5} for i in range(count)]
print(json.dumps({"items": items}))
PY
}

# run_vrnd BINARY
run_vrnd() {
  local binary=$1
  rm -rf "$WORK/engine"
  mkdir -p "$WORK/engine/data" "$WORK/engine/home"
  make_state "$WORK/engine/home" "$WORK/engine/data/vrn-download-states.json"
  "$binary" "port=0&data_dir=$WORK/engine/data&vrn_home=$WORK/engine/home&log_type=4&log_level=12&log_file=$WORK/engine/data/vrn.log&download_parallel_count=1&test_report=1&test_report_address=127.0.0.1:9&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&time_host=$SERVICES&service_host=127.0.0.1:9" \
    > "$WORK/engine/vrnd.out" 2> "$WORK/engine/vrnd.err" &
  local engine=$! port=""
  echo "$engine" > "$WORK/engine.pid"
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/engine/vrnd.out")
    [[ -n "$port" ]] && break
    sleep 0.1
  done
  [[ -n "$port" ]] || { cat "$WORK/engine/vrnd.out" >&2; echo "vrnd did not start listening" >&2; exit 1; }
  local api="http://127.0.0.1:$port" long
  long=$(encode "$CDN/vod/long.m3u8")
  curl -s -o /dev/null "$api/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=long&dsratio=$BIG_RATIO&url=$long&filepath=$(encode "$WORK/engine/home/long")"
  curl -s -o /dev/null "$api/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=film&url=$long&filepath=$(encode "$WORK/engine/home/film")"
  for _ in $(seq 600); do
    [[ -f "$WORK/engine/home/long/download.index" ]] && break
    sleep 0.1
  done
  [[ -f "$WORK/engine/home/long/download.index" ]] || { echo "the long task never saved its index" >&2; exit 1; }
  # The film to remove waits behind the long one, its folder filled with allocated files.
  mkdir -p "$WORK/engine/home/film"
  python3 - "$WORK/engine/home/film" "$FILL_FILES" "$FILL_MIB" << 'PY'
import os, sys
folder, count, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(count):
    fd = os.open(os.path.join(folder, "fill%d.ts" % i), os.O_WRONLY | os.O_CREAT, 0o644)
    os.posix_fallocate(fd, 0, mib << 20)
    os.close(fd)
PY
  sync
  "$LOAD" "$port" "$CLIENTS" "$ROUNDS" "$WORK/engine/home" "/download/remove?del_file=1&taskid=film"
  bench_guard_check "$WORK/engine/vrnd.err"
  local index
  index=$(stat -c %s "$WORK/engine/home/long/download.index")
  echo "long task index: $index bytes" >&2
  kill "$engine"
  wait "$engine" 2> /dev/null || true
}

run_nginx() {
  "$LOAD" "$NGINX_PORT" "$CLIENTS" "$ROUNDS" "$WORK/peer" "-"
}

# Keeps the run whose poll max is the smaller.
better() { [[ -z "$2" ]] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
best_vrnd="" best_nginx="" best_before=""
for _ in $(seq "$RUNS"); do
  line=$(run_vrnd "$VRND")
  if better "$(echo "$line" | cut -d' ' -f3)" "$(echo "$best_vrnd" | cut -d' ' -f3)"; then best_vrnd=$line; fi
  if [[ -n "$BEFORE_VRND" ]]; then
    line=$(run_vrnd "$BEFORE_VRND")
    if better "$(echo "$line" | cut -d' ' -f3)" "$(echo "$best_before" | cut -d' ' -f3)"; then best_before=$line; fi
  fi
  line=$(run_nginx)
  if better "$(echo "$line" | cut -d' ' -f3)" "$(echo "$best_nginx" | cut -d' ' -f3)"; then best_nginx=$line; fi
done

printf 'queue of %s stored tasks, a %s-segment task saving at dsratio %s, removal of %s x %s MiB, %s clients x %s add+remove\n' \
  "$QUEUE" "$BIG_SEGMENTS" "$BIG_RATIO" "$FILL_FILES" "$FILL_MIB" "$CLIENTS" "$ROUNDS"
names=("poll p50" "poll p99" "poll max" "polls" "add p99" "add max" "remove p99" "remove max" "errors")
read -r -a ours <<< "$best_vrnd"
read -r -a peer <<< "$best_nginx"
read -r -a before <<< "$best_before"
if [[ -n "$BEFORE_VRND" ]]; then
  printf '%-22s %-10s %-10s %-10s %-7s\n' "latency (ms)" vrnd nginx before ratio
else
  printf '%-22s %-10s %-10s %-7s\n' "latency (ms)" vrnd nginx ratio
fi
for i in "${!names[@]}"; do
  awk -v l="${names[$i]}" -v v="${ours[$i]}" -v a="${peer[$i]}" -v b="${before[$i]:-}" \
    'BEGIN { printf "%-22s %-10s %-10s ", l, v, a; if (b != "") printf "%-10s ", b;
             if (a > 0) printf "%.2f\n", v / a; else printf "-\n" }'
done
