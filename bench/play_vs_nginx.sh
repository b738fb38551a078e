#!/usr/bin/env bash
# A whole 720p HLS vod copied into an mp4 by `ffmpeg -c copy`, once through the engine's local API
# (`/play?enc=raw&url=...` of the vrnd daemon, its CDN a loopback nginx) and once from the same nginx
# directly. Run on demand: bench/play_vs_nginx.sh
#
# ffmpeg makes each vod once (H.264 at BITRATE, 2-s segments) into a cache folder under the bench build,
# so a rerun measures the copy, not the encoding. Each round copies the vod both ways in turn (the engine
# first in odd rounds, nginx first in even ones), with a fresh daemon on an empty data folder each time,
# so that no round plays what an earlier one left in the engine's cache. Printed per length: the best
# time of each side, their ratio (engine / direct; the best over the best, and the least and greatest of
# the rounds' ratios), the daemon's peak resident memory (VmHWM, the greatest of its rounds) and the
# processor time it spent per segment (the least of its rounds), beside the vod's size and segment
# count. LENGTHS="600 7200" gives the memory of a 10-minute and a 2-hour vod; LENGTHS="120 7200" at one
# BITRATE shows whether the engine's work per segment grows with the playlist's length.
# The daemon gets loopback service hosts and runs under the loopback guard; the script fails when the
# guard refused anything.
# Settings: LENGTHS (seconds, default 120), ROUNDS (default 5), BITRATE (the video's, default 2M; a long
# vod may take a lower one: its memory is about segments, not bytes), PIECE (the most seconds encoded,
# default 600), VRND (an engine binary to measure instead of the one built here, e.g. a build from
# before a change), BENCH_BUILD_DIR (default build-bench), JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
LENGTHS=${LENGTHS:-120}
ROUNDS=${ROUNDS:-5}
BITRATE=${BITRATE:-2M}

source "$ROOT/bench/build_bench.sh"
bench_vrnd
source "$ROOT/bench/nginx_peer.sh"
CACHE="$BENCH_BUILD/play_vods"
mkdir -p "$CACHE"

encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# The folder of the vod of LENGTH seconds at BITRATE, made on first use. ffmpeg encodes at most
# PIECE seconds (default 600); a longer vod plays that part again and again, each time after a
# discontinuity, under segment names of its own: what the engine's memory depends on is the segment
# count, and encoding two hours of 720p would take longer than the runs.
make_vod() {
  local length=$1 dir="$CACHE/vod-$1s-$BITRATE" piece=${PIECE:-600}
  if ((length < piece)); then piece=$length; fi
  if [[ ! -f "$dir/done" ]]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "making a ${length}s 720p vod at $BITRATE in $dir ..." >&2
    ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$piece" -c:v libx264 -preset ultrafast \
      -threads 2 -b:v "$BITRATE" -maxrate "$BITRATE" -bufsize "$BITRATE" -g 50 -keyint_min 50 -sc_threshold 0 \
      -f hls -hls_time 2 -hls_list_size 0 -hls_segment_filename "$dir/part%05d.ts" "$dir/part.m3u8"
    python3 - "$dir" "$length" "$piece" << 'PLAYLIST'
import os, sys
folder, length, piece = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = open(os.path.join(folder, "part.m3u8")).read().split("\n")
head = [l for l in lines if l.startswith("#EXT") and not l.startswith("#EXTINF") and l != "#EXT-X-ENDLIST"]
body = []
for l, nxt in zip(lines, lines[1:]):
    if l.startswith("#EXTINF"):
        body.append((l, nxt))
out, n = head, 0
for turn in range((length + piece - 1) // piece):
    if turn:
        out.append("#EXT-X-DISCONTINUITY")
    for info, name in body:
        alias = "seg%06d.ts" % n
        os.link(os.path.join(folder, name), os.path.join(folder, alias))
        out += [info, alias]
        n += 1
out.append("#EXT-X-ENDLIST")
open(os.path.join(folder, "index.m3u8"), "w").write("\n".join(out) + "\n")
PLAYLIST
    touch "$dir/done"
  fi
  chmod -R a+rX "$CACHE"
  echo "$dir"
}

now_ms() { date +%s%3N; }

# Copies URL into an mp4 with ffmpeg; prints the milliseconds it took. Fails when ffmpeg does.
copy_ms() {
  local start end
  start=$(now_ms)
  ffmpeg -v error -y -i "$1" -c copy -f mp4 "$WORK/copy.mp4"
  end=$(now_ms)
  echo $((end - start))
}

# Starts a daemon on an empty data folder; leaves its pid in ENGINE and its port in ENGINE_PORT.
start_engine() {
  rm -rf "$WORK/data"
  mkdir -p "$WORK/data"
  bench_start_vrnd "port=0&data_dir=$WORK/data&log_type=4&log_level=12&log_file=$WORK/data/vrn.log&$SERVICES" \
    "$WORK/vrnd.out" "$WORK/vrnd.err"
  PIDS+=("$ENGINE")
  wait_for "http://127.0.0.1:$ENGINE_PORT/state/ok"
}

stop_engine() {
  kill "$ENGINE"
  wait "$ENGINE" 2> /dev/null || true
}

hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
# The processor time (user and system) the process has used so far, in milliseconds.
TICKS=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$TICKS" '{ print int(($14 + $15) * 1000 / t) }' "/proc/$1/stat"; }

NGINX_PORT=$(free_port)
mkdir -p "$WORK/www"
# The engine opens a channel once it knows the server time, and a time source that does not answer
# holds every open back for its 5-s time-out: nginx answers the time request with this file.
echo "{\"stime\": $(date +%s)}" > "$WORK/www/time"
start_nginx "$WORK/www" "$NGINX_PORT"
SERVICES="${VRND_LOOPBACK_SERVICES/time_host=127.0.0.1:9/time_host=127.0.0.1:$NGINX_PORT}"

echo "$ROUNDS rounds, vods at $BITRATE; load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%7s %9s %9s %11s %11s %7s %15s %10s %12s\n' length segments size_MB engine_ms direct_ms ratio ratio_range \
  engine_hwm cpu_us/seg
for length in $LENGTHS; do
  dir=$(make_vod "$length")
  ln -sfn "$dir" "$WORK/www/vod$length"
  direct_url="http://127.0.0.1:$NGINX_PORT/vod$length/index.m3u8"
  wait_for "$direct_url"
  segments=$(grep -c '\.ts$' "$dir/index.m3u8")
  size_mb=$(awk '/\.ts$/ { print $0 }' "$dir/index.m3u8" | (cd "$dir" && xargs stat -c %s) | awk '{ s += $1 } END { printf "%.0f", s / 1048576 }')
  best_engine="" best_direct="" hwm=0 least_cpu=""
  ratios=()
  for round in $(seq "$ROUNDS"); do
    order=(engine direct)
    if ((round % 2 == 0)); then order=(direct engine); fi
    for side in "${order[@]}"; do
      if [[ $side == engine ]]; then
        start_engine
        ms=$(copy_ms "http://127.0.0.1:$ENGINE_PORT/play?enc=raw&url=$(encode "$direct_url")")
        peak=$(hwm_kb "$ENGINE")
        cpu=$(cpu_ms "$ENGINE")
        stop_engine
        if [[ -z $least_cpu ]] || ((cpu < least_cpu)); then least_cpu=$cpu; fi
        ((peak > hwm)) && hwm=$peak
        engine_ms=$ms
        if [[ -z $best_engine ]] || ((ms < best_engine)); then best_engine=$ms; fi
      else
        ms=$(copy_ms "$direct_url")
        direct_ms=$ms
        if [[ -z $best_direct ]] || ((ms < best_direct)); then best_direct=$ms; fi
      fi
    done
    ratios+=("$(awk -v a="$engine_ms" -v b="$direct_ms" 'BEGIN { printf "%.3f", a / b }')")
  done
  range=$(printf '%s\n' "${ratios[@]}" | sort -g | awk 'NR == 1 { l = $1 } { g = $1 } END { printf "%.2f-%.2fx", l, g }')
  printf '%6ss %9s %9s %11s %11s %6.2fx %15s %8.1fMB %12s\n' "$length" "$segments" "$size_mb" "$best_engine" \
    "$best_direct" "$(awk -v a="$best_engine" -v b="$best_direct" 'BEGIN { print a / b }')" "$range" \
    "$(awk -v k="$hwm" 'BEGIN { print k / 1024 }')" "$(awk -v c="$least_cpu" -v n="$segments" 'BEGIN { printf "%.0f", c * 1000 / n }')"
done
echo "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
bench_guard_check "$WORK/vrnd.err"
