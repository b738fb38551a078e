#!/usr/bin/env bash
# The engine's offline downloads from one loopback nginx through vrnd's "/download/add" against aria2c:
# a vod HLS (SEGMENTS segments of SEGMENT_MIB MiB, default 200 x 2 MiB; aria2c fetches the same segment
# addresses from a list at the same concurrency, CONCURRENCY, default 4: vrnd's CDN sessions, its primary
# node and download_primarys copies of it, all of them used (download_concurrents); aria2c's -j) and one file of MP4_MIB MiB (default 500; one connection each). Prints each side's wall
# time, the ratio vrnd / aria2c measured in the same run and vrnd's peak resident memory; every download
# is checked against the served bytes.
# The engine's service hosts (GSLB, selector, time, test reports) all name a loopback responder started
# here, so nothing waits on an outside name; the HLS task runs at the speed ratio DSRATIO (default 1000)
# given on its add, since a task otherwise paces its segments by play time: at 100 the 2000 s vod is
# still held back by its play-time window (the sessions stood idle for the last seconds), which aria2c,
# fetching a list, does not have.
# Run on demand: bench/download_vs_aria2.sh
# Settings: SEGMENTS, SEGMENT_MIB, MP4_MIB, CONCURRENCY, DSRATIO, ROUNDS (runs per side, the side going first
# changing each round, best kept; default 2), BENCH_BUILD_DIR (default build-bench), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SEGMENTS=${SEGMENTS:-200}
SEGMENT_MIB=${SEGMENT_MIB:-2}
CONCURRENCY=${CONCURRENCY:-4}
MP4_MIB=${MP4_MIB:-500}
DSRATIO=${DSRATIO:-1000}
ROUNDS=${ROUNDS:-2}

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
  if [[ -f "$WORK/services.pid" ]]; then kill "$(cat "$WORK/services.pid")" 2> /dev/null || true; fi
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
head -c $((MP4_MIB * 1048576)) /dev/urandom > "$WORK/cdn/movie.mp4"
MP4_SHA=$(sha256sum < "$WORK/cdn/movie.mp4" | cut -d' ' -f1)

# The loopback responder behind every service host, so that no request of the engine waits on a
# time-out.
SERVICES_PORT=$(free_port)
python3 "$ROOT/bench/services_responder.py" "$SERVICES_PORT" > /dev/null 2>&1 &
echo $! > "$WORK/services.pid"
SERVICES="127.0.0.1:$SERVICES_PORT"
for _ in $(seq 100); do curl -s -o /dev/null "http://$SERVICES/" && break; sleep 0.1; done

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
  local kind=$1
  rm -rf "$WORK/aria2"
  mkdir -p "$WORK/aria2"
  local start end
  start=$(now)
  if [[ $kind == hls ]]; then
    aria2c -q -i "$WORK/list.txt" -d "$WORK/aria2" -j "$CONCURRENCY" -x 1 -s 1 --file-allocation=none \
      --allow-overwrite=true --auto-file-renaming=false --check-certificate=false
  else
    aria2c -q -d "$WORK/aria2" -x 1 -s 1 --file-allocation=none --allow-overwrite=true \
      --auto-file-renaming=false "http://127.0.0.1:$NGINX_PORT/movie.mp4"
  fi
  end=$(now)
  if [[ $kind == hls ]]; then
    check "$WORK/aria2" seg || { echo "aria2c's files differ from the served ones" >&2; exit 1; }
  else
    [[ $(sha256sum < "$WORK/aria2/movie.mp4" | cut -d' ' -f1) == "$MP4_SHA" ]] ||
      { echo "aria2c's file differs from the served one" >&2; exit 1; }
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Runs in a command substitution: its peak memory goes to a file.
run_vrnd() {
  local kind=$1
  rm -rf "$WORK/engine"
  mkdir -p "$WORK/engine/data" "$WORK/engine/home"
  # Warnings and errors only: per-segment info lines would measure the log.
  "$VRND" "port=0&data_dir=$WORK/engine/data&vrn_home=$WORK/engine/home&download_primarys=$((CONCURRENCY - 1))&download_concurrents=$CONCURRENCY&log_type=4&log_level=12&log_file=$WORK/engine/data/vrn.log&gslb_host=$SERVICES&selector_host=$SERVICES&time_host=$SERVICES&test_report=1&test_report_address=$SERVICES&service_host=$SERVICES" \
    > "$WORK/engine/vrnd.out" 2> "$WORK/engine/vrnd.err" &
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
  local api="http://127.0.0.1:$port" start end state="" add
  # The request is made before the clock starts: the encoder's start-up is no part of the download.
  if [[ $kind == hls ]]; then
    add="$api/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=bench&dsratio=$DSRATIO&url=$(encode "$BASE/index.m3u8")&filepath=$(encode "$WORK/engine/home/vod")"
  else
    add="$api/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=bench&url=$(encode "http://127.0.0.1:$NGINX_PORT/movie.mp4")&filepath=$(encode "$WORK/engine/home/movie.mp4")"
  fi
  start=$(now)
  curl -s -o /dev/null "$add"
  while :; do
    state=$(curl -s "$api/state/downloads" | jq -r '.state.resources[0].stateName // empty')
    [[ "$state" == finished || "$state" == failed ]] && break
    sleep 0.05
  done
  end=$(now)
  local peak
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$engine/status")
  echo "$peak" >> "$WORK/peaks-$kind"
  kill "$engine"
  wait "$engine" 2> /dev/null || true
  # Its standard error is kept apart for this: an engine that reached outside loopback measured nothing.
  bench_guard_check "$WORK/engine/vrnd.err"
  [[ "$state" == finished ]] || { echo "vrnd's $kind download ended $state" >&2; exit 1; }
  if [[ $kind == hls ]]; then
    check "$WORK/engine/home/vod" "" || { echo "vrnd's files differ from the served ones" >&2; exit 1; }
  else
    [[ $(sha256sum < "$WORK/engine/home/movie.mp4" | cut -d' ' -f1) == "$MP4_SHA" ]] ||
      { echo "vrnd's file differs from the served one" >&2; exit 1; }
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

faster() { [[ -z "$2" ]] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

declare -A best
measure() {
  local side=$1 kind=$2 t
  t=$(run_"$side" "$kind")
  if faster "$t" "${best[${side}_$kind]:-}"; then best[${side}_$kind]=$t; fi
}
# The side that goes first changes from round to round: the second finds the page cache and the disk
# as the first left them.
for round in $(seq "$ROUNDS"); do
  for kind in hls mp4; do
    if ((round % 2)); then
      measure vrnd "$kind"
      measure aria2 "$kind"
    else
      measure aria2 "$kind"
      measure vrnd "$kind"
    fi
  done
done

printf 'services on loopback (%s); HLS task speed ratio: dsratio=%s on its add\n' "$SERVICES" "$DSRATIO"
printf '%-34s %-10s %-10s %-7s %s\n' download vrnd_s aria2c_s ratio vrnd_peak_rss_mb
for kind in hls mp4; do
  if [[ $kind == hls ]]; then
    label="HLS $SEGMENTS x $SEGMENT_MIB MiB, concurrency $CONCURRENCY"
  else
    label="MP4 $MP4_MIB MiB, one connection"
  fi
  peak=$(sort -n "$WORK/peaks-$kind" | tail -1)
  awk -v l="$label" -v v="${best[vrnd_$kind]}" -v a="${best[aria2_$kind]}" -v p="$peak" \
    'BEGIN { printf "%-34s %-10.2f %-10.2f %-7.2f %.1f\n", l, v, a, v / a, p / 1024 }'
done
