#!/usr/bin/env bash
# The engine's offline download of a vod HLS (SEGMENTS segments of SEGMENT_MIB MiB, default 200 x 2 MiB)
# from one loopback nginx through vrnd's "/download/add", against aria2c fetching the same segment
# addresses from a list at the same concurrency (CONCURRENCY, default 4: vrnd's download_concurrents,
# aria2c's -j). Prints both wall times, the ratio vrnd / aria2c measured in the same run and vrnd's peak
# resident memory; both downloads are checked against the served bytes.
# Run on demand: bench/download_vs_aria2.sh
# Settings: SEGMENTS, SEGMENT_MIB, CONCURRENCY, ROUNDS (runs per side, taking turns, best kept; default 1),
# BENCH_BUILD_DIR (default build-bench), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SEGMENTS=${SEGMENTS:-200}
SEGMENT_MIB=${SEGMENT_MIB:-2}
CONCURRENCY=${CONCURRENCY:-4}
ROUNDS=${ROUNDS:-1}

if ! command -v aria2c > /dev/null; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends aria2
fi

source "$ROOT/bench/build_bench.sh"
bench_build vrnd
BUILD=$BENCH_BUILD
source "$ROOT/bench/nginx_peer.sh"
VRND="$BUILD/bin/vrnd"
# A vrnd that a failed run left behind is stopped on exit, before the peer's own clean-up.
stop_all() {
  if [[ -f "$WORK/engine.pid" ]]; then kill "$(cat "$WORK/engine.pid")" 2> /dev/null || true; fi
  cleanup
}
trap stop_all EXIT

now() { date +%s.%N; }
encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# The vod: random segments (nothing to gain from compression) and their playlist.
mkdir -p "$WORK/cdn/vod"
{
  echo "#EXTM3U"
  echo "#EXT-X-VERSION:3"
  echo "#EXT-X-TARGETDURATION:10"
  echo "#EXT-X-MEDIA-SEQUENCE:0"
  for i in $(seq 0 $((SEGMENTS - 1))); do
    head -c $((SEGMENT_MIB * 1048576)) /dev/urandom > "$WORK/cdn/vod/seg$i.ts"
    echo "#EXTINF:10.0,"
    echo "seg$i.ts"
  done
  echo "#EXT-X-ENDLIST"
} > "$WORK/cdn/vod/index.m3u8"
(cd "$WORK/cdn/vod" && sha256sum seg*.ts | sort -k2 > "$WORK/served.sha")

NGINX_PORT=$(free_port)
start_nginx "$WORK/cdn" "$NGINX_PORT"
BASE="http://127.0.0.1:$NGINX_PORT/vod"
for _ in $(seq 100); do curl -s -o /dev/null "$BASE/index.m3u8" && break; sleep 0.1; done
for i in $(seq 0 $((SEGMENTS - 1))); do echo "$BASE/seg$i.ts"; done > "$WORK/list.txt"

# Same names on both sides: the engine writes segment i as "i.ts".
check() {
  local folder=$1 prefix=$2
  (cd "$folder" && for i in $(seq 0 $((SEGMENTS - 1))); do
    echo "$(sha256sum < "$prefix$i.ts" | cut -d' ' -f1)  seg$i.ts"
  done) | sort -k2 | diff -q - "$WORK/served.sha" > /dev/null
}

run_aria2() {
  rm -rf "$WORK/aria2"
  mkdir -p "$WORK/aria2"
  local start end
  start=$(now)
  aria2c -q -i "$WORK/list.txt" -d "$WORK/aria2" -j "$CONCURRENCY" -x 1 -s 1 --file-allocation=none \
    --allow-overwrite=true --auto-file-renaming=false --check-certificate=false
  end=$(now)
  check "$WORK/aria2" seg || { echo "aria2c's files differ from the served ones" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Runs in a command substitution: its peak memory goes to a file.
run_vrnd() {
  rm -rf "$WORK/engine"
  mkdir -p "$WORK/engine/data" "$WORK/engine/home"
  # Warnings and errors only: per-segment info lines would measure the log.
  "$VRND" "port=0&data_dir=$WORK/engine/data&vrn_home=$WORK/engine/home&download_concurrents=$CONCURRENCY&log_type=4&log_level=12&log_file=$WORK/engine/data/vrn.log" \
    > "$WORK/engine/vrnd.out" &
  local engine=$! port=""
  echo "$engine" > "$WORK/engine.pid"
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/engine/vrnd.out")
    [[ -n "$port" ]] && break
    sleep 0.1
  done
  if [[ -z "$port" ]]; then
    cat "$WORK/engine/vrnd.out" >&2
    echo "vrnd did not start listening" >&2
    exit 1
  fi
  local api="http://127.0.0.1:$port" start end state=""
  start=$(now)
  curl -s -o /dev/null "$api/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=bench&url=$(encode "$BASE/index.m3u8")&filepath=$(encode "$WORK/engine/home/vod")"
  while :; do
    state=$(curl -s "$api/state/downloads" | jq -r '.state.resources[0].stateName // empty')
    [[ "$state" == finished || "$state" == failed ]] && break
    sleep 0.05
  done
  end=$(now)
  local peak
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$engine/status")
  echo "$peak" >> "$WORK/peaks"
  kill "$engine"
  wait "$engine" 2> /dev/null || true
  [[ "$state" == finished ]] || { echo "vrnd's download ended $state" >&2; exit 1; }
  check "$WORK/engine/home/vod" "" || { echo "vrnd's files differ from the served ones" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

best_vrnd="" best_aria2=""
for _ in $(seq "$ROUNDS"); do
  t=$(run_vrnd)
  if [[ -z "$best_vrnd" ]] || awk -v a="$t" -v b="$best_vrnd" 'BEGIN { exit !(a < b) }'; then best_vrnd=$t; fi
  t=$(run_aria2)
  if [[ -z "$best_aria2" ]] || awk -v a="$t" -v b="$best_aria2" 'BEGIN { exit !(a < b) }'; then best_aria2=$t; fi
done

VRND_PEAK=$(sort -n "$WORK/peaks" | tail -1)
printf '%s segments x %s MiB, concurrency %s\n' "$SEGMENTS" "$SEGMENT_MIB" "$CONCURRENCY"
printf '%-10s %-10s %-7s %s\n' vrnd_s aria2c_s ratio vrnd_peak_rss_mb
awk -v v="$best_vrnd" -v a="$best_aria2" -v p="$VRND_PEAK" \
  'BEGIN { printf "%-10.2f %-10.2f %-7.2f %.1f\n", v, a, v / a, p / 1024 }'
