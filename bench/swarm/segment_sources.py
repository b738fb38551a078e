#!/usr/bin/env python3
"""Where each engine of a kept swarm run took its vod segments from, read from the engines' logs.

Usage: segment_sources.py WORK_FOLDER [GROUP]   (GROUP: vod-websocket (default) or vod-rtmfp)
The run needs `KEEP=1` and engines logging trace and info lines (`SWARM_LOG_LEVEL=3`). Per engine
(in the order they started, times in seconds from the group's first start): its start, a letter per
segment for where the piece that completed it came from (C the CDN, p a peer), the segments after the
opening four that the CDN completed, the peers it schedules over at 5/15/30/60 s after its start, and
its two longest waits between answers of peers after the first minute (length, from).
"""
import collections
import glob
import os
import re
import sys

STAMP = re.compile(r"^\[\d+-\d+-\d+ (\d+):(\d+):([\d.]+)")
MESSAGE = re.compile(r"onProtocolSessionMessage for from\((\w+)://.*?, (\d+) range\(s\), (\d+) request\(s\), "
                     r"(\d+) response\(s\)")
FINISH = re.compile(r"segment\((\d+)/\d+\) download finish")
PEERS = re.compile(r"to (\d+) other peer\(s\)")


def read_engine(folder):
    text = ""
    for name in ("vrn-backup.log", "vrn.log"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, errors="replace") as log:
                text += log.read()
    return text


def summarise(text):
    start = None
    source = "?"
    finished = {}
    peer_counts = []
    answers = []
    for line in text.splitlines():
        stamp = STAMP.match(line)
        if not stamp:
            continue
        at = int(stamp.group(1)) * 3600 + int(stamp.group(2)) * 60 + float(stamp.group(3))
        start = at if start is None else start
        message = MESSAGE.search(line)
        if message and int(message.group(4)) > 0:
            source = message.group(1)
            if source != "cdn":
                answers.append(at)
        finish = FINISH.search(line)
        if finish:
            finished[int(finish.group(1))] = (at, source)
        peers = PEERS.search(line)
        if peers:
            peer_counts.append((at, int(peers.group(1))))
    return start, finished, peer_counts, answers


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    group = sys.argv[2] if len(sys.argv) > 2 else "vod-websocket"
    engines = []
    for folder in sorted(glob.glob(os.path.join(sys.argv[1], "engines", "*"))):
        text = read_engine(folder)
        if group in text:
            start, finished, peer_counts, answers = summarise(text)
            if start is not None:
                engines.append((start, os.path.basename(folder), finished, peer_counts, answers))
    if not engines:
        sys.exit("no engine of group %s with a log in %s" % (group, sys.argv[1]))
    engines.sort()
    origin = engines[0][0]
    for start, name, finished, peer_counts, answers in engines:
        letters = "".join("C" if finished[k][1] == "cdn" else "p" for k in sorted(finished))
        late = [(k, round(finished[k][0] - origin, 1)) for k in sorted(finished)
                if k > 3 and finished[k][1] == "cdn"]

        def peers_after(seconds):
            later = [count for at, count in peer_counts if at >= start + seconds]
            return later[0] if later else "-"

        gaps = sorted(((b - a, a - origin) for a, b in zip(answers, answers[1:]) if a - origin > 60),
                      reverse=True)[:2]
        print("%-6s start %6.1f  %3d segments  peers at 5/15/30/60 s: %s" %
              (name, start - origin, len(finished), "/".join(str(peers_after(s)) for s in (5, 15, 30, 60))))
        print("       %s" % letters)
        print("       CDN after the opening four (segment, s): %s" % late)
        print("       longest waits between peers' answers (s, from): %s" %
              [(round(g, 1), round(a, 1)) for g, a in gaps])
    counts = collections.Counter(late_count for late_count in
                                 (sum(1 for k in f if k > 3 and f[k][1] == "cdn") for _, _, f, _, _ in engines))
    print("engines by CDN segments after the opening four:", dict(sorted(counts.items())))


if __name__ == "__main__":
    main()
