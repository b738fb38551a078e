#!/usr/bin/env bash
# Times the engine's TS-to-MP4 conversion against `ffmpeg -c copy` of the same ffmpeg-made TS (60 s of
# H.264 and AAC by default), in one run, and prints the ratio. Both sides count reading the TS and writing the MP4;
# ffmpeg also pays its process start and stream probing, which the engine's in-process converter skips.
# Each side reports its best wall time of RUNS passes, each pass writing a new file (the last pass's
# output is removed beforehand, outside the timing). The engine's output must decode cleanly.
#
#   bench/ts2mp4_vs_ffmpeg.sh          # builds build-bench/ (optimised, no sanitizers)
#   bench/ts2mp4_vs_ffmpeg.sh 300      # a TS of 300 s (or SECONDS_OF_MEDIA=300)
#   BENCH_BUILD_DIR=other-dir RUNS=10 bench/ts2mp4_vs_ffmpeg.sh
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_OF_MEDIA=${1:-${SECONDS_OF_MEDIA:-60}}
RUNS=${RUNS:-10}

for tool in ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
source bench/build_bench.sh
bench_build ts2mp4_bench
BUILD=$BENCH_BUILD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -y -f lavfi -i testsrc=size=1280x720:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
    -t "$SECONDS_OF_MEDIA" -c:v libx264 -preset ultrafast -g 50 -bf 0 -b:v 3M -c:a aac -ac 2 -b:a 128k \
    -f mpegts "$work/in.ts"

ours=$("$BUILD/bin/ts2mp4_bench" "$work/in.ts" "$work/ours.mp4" "$RUNS")
errors=$(ffmpeg -v error -i "$work/ours.mp4" -f null - 2>&1)
if [ -n "$errors" ]; then
    echo "engine output does not decode cleanly:" >&2
    echo "$errors" >&2
    exit 1
fi

peer=$(python3 - "$work" "$RUNS" <<'PY'
import os, subprocess, sys, time
work, runs = sys.argv[1], int(sys.argv[2])
best = float("inf")
for _ in range(runs):
    # A new output file each run, as for the engine (see ts2mp4_bench).
    try:
        os.unlink(work + "/peer.mp4")
    except FileNotFoundError:
        pass
    start = time.perf_counter()
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", work + "/in.ts", "-c", "copy", work + "/peer.mp4"], check=True)
    best = min(best, (time.perf_counter() - start) * 1000)
print("%.3f" % best)
PY
)

size=$(stat -c %s "$work/in.ts")
echo "TS of ${SECONDS_OF_MEDIA} s, ${size} bytes; best of ${RUNS} runs"
echo "engine converter:  ${ours} ms"
echo "ffmpeg -c copy:    ${peer} ms"
python3 -c "import sys; print('ffmpeg / engine: %.2fx' % (float(sys.argv[2]) / float(sys.argv[1])))" "$ours" "$peer"
