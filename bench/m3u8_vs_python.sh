#!/usr/bin/env bash
# Times our M3U8 reader against a python3 line split of the same 5,000-segment playlists, in one run,
# and prints the ratio. The python peer splits the text into lines, strips each and splits tag lines
# at ":" into name and value: the least any playlist reader does. Both sides report the best
# processor time of RUNS passes over the text already in memory, so a busy machine skews neither; the
# two take ROUNDS turns each (default 3), the best of every side kept, so that a slow moment of the
# machine falls on both rather than on one.
#
#   bench/m3u8_vs_python.sh            # builds build-bench/ (optimised, no sanitizers)
#   BENCH_BUILD_DIR=other-dir SEGMENTS=5000 RUNS=50 bench/m3u8_vs_python.sh
set -euo pipefail
cd "$(dirname "$0")/.."
SEGMENTS=${SEGMENTS:-5000}
RUNS=${RUNS:-50}
ROUNDS=${ROUNDS:-3}

source bench/build_bench.sh
bench_build m3u8_bench
BUILD=$BENCH_BUILD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$SEGMENTS" <<'PY'
import sys
work, count = sys.argv[1], int(sys.argv[2])
plain = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:10", "#EXT-X-MEDIA-SEQUENCE:0"]
tagged = plain + ["#EXT-ORVU-PROGRAM-ID:4f1c9a", "#EXT-ORVU-M3U8-VER:3", "#EXT-ORVU-TOTAL-TS-LENGTH:%d" % (count * 1200000)]
for i in range(count):
    plain += ["#EXTINF:9.960,", "segments/%06d.ts?key=a1b2c3" % i]
    tagged += ["#EXT-ORVU-SEGMENT-ID:%d" % i,
               "#EXT-ORVU-START-TIME:%d.960" % (1765950000 + 10 * i),
               "#EXT-ORVU-TOTAL-DURATION:%d" % (10 * count),
               "#EXT-ORVU-P2P-PIECE-NUMBER:6"]
    for k in range(6):
        tagged.append("#EXT-ORVU-CKS:TN=%d,KEY=%d,SZ=200000,CKS=%d" % (i * 6 + k, (i * 31 + k) % 997, (i * 7919 + k * 104729) % 4294967296))
    tagged += ["#EXT-ORVU-DIRECT:0", "#EXTINF:9.960,", "segments/%06d.ts?key=a1b2c3" % i]
for name, lines in (("plain", plain), ("tagged", tagged)):
    with open("%s/%s.m3u8" % (work, name), "w") as f:
        f.write("\r\n".join(lines + ["#EXT-X-ENDLIST", ""]))
PY

python_split() {
    python3 - "$1" "$RUNS" <<'PY'
import sys, time
text = open(sys.argv[1]).read()
runs = int(sys.argv[2])
def read(text):
    tags = 0
    for line in text.split("\n"):
        line = line.strip()
        if not line:
            continue
        if line[0] == "#":
            name, _, value = line.partition(":")
            tags += 1
    return tags
read(text)
times = []
for _ in range(runs):
    start = time.thread_time()
    read(text)
    times.append((time.thread_time() - start) * 1000)
print("%.3f" % min(times))
PY
}

printf '%-8s %9s %10s %12s %8s\n' playlist segments "ours(ms)" "python(ms)" ratio
for name in plain tagged; do
    file="$work/$name.m3u8"
    ours="" peer=""
    for _ in $(seq "$ROUNDS"); do
        read -r segments time < <("$BUILD/bin/m3u8_bench" "$file" "$RUNS")
        ours=$(python3 -c "print(min(float(x) for x in '$ours $time'.split()))")
        time=$(python_split "$file")
        peer=$(python3 -c "print(min(float(x) for x in '$peer $time'.split()))")
    done
    ratio=$(python3 -c "print('%.2f' % ($ours / $peer))")
    printf '%-8s %9s %10s %12s %8s\n' "$name" "$segments" "$ours" "$peer" "${ratio}x"
done
