#!/usr/bin/env bash
# A swarm of engine daemons on a simulated network, run as root on demand: ENGINES engines (default 100),
# each in a network namespace of its own, play a vod and a live window at playback speed over WebSocket
# and RTMFP peers, while a fifth of them are killed and replaced and a group is cut off for 30 s. Every
# link is delayed, jittered and lossy, and slow on the way up (2 Mbit/s on the default profile, 1 on the
# harsh one); one run per profile, each followed or preceded (taking turns) by the same audience with
# peers off. Prints, per peer kind and content, the bytes from the CDN and from peers, the CDN bytes saved
# against the run with peers off, the bytes the readers played and each engine's received (second copies
# too) over played, stalls, start-up times, memory, CPU and peer connections, and the load.
# Everything it makes (namespaces, processes, files) goes when it ends, also when interrupted.
# Settings: ENGINES, PROFILES ("default harsh"), JOIN (s, 60), PLAY (s, 120), CHURN (0.2), CUT (s, 30),
# RATE (CDN KiB/s per connection, 512), MAX_PEERS (the selector's peer limit, 8), CONTENT (vod, live or
# both), SEED, KEEP (1 keeps each run's work folder, the engines' and nginx's logs, and prints where),
# BENCH_BUILD_DIR, JOBS.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ENGINES=${ENGINES:-100}
PROFILES=${PROFILES:-"default harsh"}
JOIN=${JOIN:-60}
PLAY=${PLAY:-120}
CHURN=${CHURN:-0.2}
CUT=${CUT:-30}
RATE=${RATE:-512}
SEED=${SEED:-1}
MAX_PEERS=${MAX_PEERS:-8}
CONTENT=${CONTENT:-both}
KEEP=${KEEP:-}

if [[ $(id -u) -ne 0 ]]; then
  echo "swarm: network namespaces need root" >&2
  exit 1
fi
"$ROOT/scripts/deps"
source "$ROOT/bench/build_bench.sh"
bench_build swarm_bench vrnd

# The kernel's neighbour tables and backlog are sized for a few dozen hosts by default: raised for the
# run, and put back after it.
limits=(net.ipv4.neigh.default.gc_thresh1=4096 net.ipv4.neigh.default.gc_thresh2=8192
  net.ipv4.neigh.default.gc_thresh3=16384 net.core.netdev_max_backlog=10000 fs.inotify.max_user_instances=8192)
saved=()
for limit in "${limits[@]}"; do
  name=${limit%%=*}
  want=${limit#*=}
  have=$(sysctl -n "$name")
  saved+=("$name=$have")
  if ((have < want)); then sysctl -qw "$name=$want"; fi
done
ulimit -n 65536 2>/dev/null || true

child=
work=
cleanup() {
  if [[ -n "$child" ]]; then
    # On SIGTERM the bench removes what it made before it ends; what a harder death left goes here.
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    prefix="pvs${child}-"
    for ns in $(ip netns list | awk '{print $1}' | grep "^$prefix" || true); do
      pids=$(ip netns pids "$ns" || true)
      [[ -n "$pids" ]] && kill -9 $pids 2>/dev/null || true
      ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "/tmp/${prefix}vde" "/tmp/${prefix}vde.sh" "/tmp/${prefix}owner"
  fi
  if [[ -n "$work" && -z "$KEEP" ]]; then rm -rf "$work"; fi
  child=
  work=
}
restore() {
  cleanup
  for limit in "${saved[@]}"; do sysctl -qw "$limit" || true; done
}
trap restore EXIT
trap 'exit 130' INT TERM

echo "machine: $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The run with peers off goes after the run with peers, then before it, profile by profile.
order=after
for profile in $PROFILES; do
  work=$(mktemp -d /tmp/swarm-bench.XXXXXX)
  "$BENCH_BUILD/bin/swarm_bench" --engines "$ENGINES" --profile "$profile" --join "$JOIN" --play "$PLAY" \
    --churn "$CHURN" --cut "$CUT" --rate "$RATE" --max-peers "$MAX_PEERS" --content "$CONTENT" --seed "$SEED" --work "$work" \
    --peers-off "$order" ${KEEP:+--keep} &
  child=$!
  status=0
  wait "$child" || status=$?
  echo "load after the $profile run: $(cut -d' ' -f1-3 /proc/loadavg)"
  cleanup
  if ((status != 0)); then exit "$status"; fi
  if [[ $order == after ]]; then order=before; else order=after; fi
done
