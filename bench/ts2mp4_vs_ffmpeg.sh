#!/usr/bin/env bash
# Times the engine's TS-to-MP4 conversion against `ffmpeg -c copy` of the same ffmpeg-made TS (60 s of
# H.264 and AAC by default), in one run, and prints the ratio. Both sides count reading the TS and writing the MP4;
# ffmpeg also pays its process start and stream probing, which the engine's in-process converter skips.
# Each side reports its best wall time of RUNS passes, each pass writing a new file (the last pass's
# output is removed beforehand, outside the timing), the passes of the two sides taking turns. ffmpeg's
# fixed start (its time for a TS of one second) is printed beside the ratio, and the ratio without it,
# so that the ratio is not read as conversion speed alone. The engine's output must decode cleanly.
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

# ffmpeg's fixed cost (process start, probing, muxer set-up) shows in its time for a TS of one second.
ffmpeg -v error -y -f lavfi -i testsrc=size=1280x720:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
    -t 1 -c:v libx264 -preset ultrafast -g 50 -bf 0 -b:v 3M -c:a aac -ac 2 -b:a 128k -f mpegts "$work/short.ts"

# The passes take turns: engine, ffmpeg, ffmpeg on the short TS, engine, ... so that a moment of load on
# the machine weighs on no side alone. Prints the best of each side.
read -r ours peer start < <(python3 - "$work" "$RUNS" "$BUILD/bin/ts2mp4_bench" <<'PY'
import os, subprocess, sys, time
work, runs, bench = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def ffmpeg(source, output):
    # A new output file each run, as for the engine (see ts2mp4_bench).
    try:
        os.unlink(output)
    except FileNotFoundError:
        pass
    start = time.perf_counter()
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-c", "copy", output], check=True)
    return (time.perf_counter() - start) * 1000

best = [float("inf")] * 3
for _ in range(runs):
    engine = subprocess.run([bench, work + "/in.ts", work + "/ours.mp4", "1"], check=True, capture_output=True, text=True)
    best[0] = min(best[0], float(engine.stdout.split()[0]))
    best[1] = min(best[1], ffmpeg(work + "/in.ts", work + "/peer.mp4"))
    best[2] = min(best[2], ffmpeg(work + "/short.ts", work + "/short.mp4"))
print("%.3f %.3f %.3f" % tuple(best))
PY
)
errors=$(ffmpeg -v error -i "$work/ours.mp4" -f null - 2>&1)
if [ -n "$errors" ]; then
    echo "engine output does not decode cleanly:" >&2
    echo "$errors" >&2
    exit 1
fi

size=$(stat -c %s "$work/in.ts")
echo "TS of ${SECONDS_OF_MEDIA} s, ${size} bytes; best of ${RUNS} runs, taking turns"
echo "engine converter:  ${ours} ms"
echo "ffmpeg -c copy:    ${peer} ms"
echo "ffmpeg's fixed start (its time for a 1 s TS): ${start} ms"
python3 -c "import sys; o, p, s = map(float, sys.argv[1:]); print('ffmpeg / engine: %.2fx; without ffmpeg\'s fixed start: %.2fx' % (p / o, max(p - s, 0) / o))" "$ours" "$peer" "$start"
