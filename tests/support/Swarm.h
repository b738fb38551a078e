#pragma once
// A swarm of `vrnd` engines on a simulated network (SwarmNetwork): nginx as the CDN with a rate limit per
// connection, the devserver as GSLB, selector and peer tracker (and the RTMFP test server as RTMFP's
// rendezvous) on the service host, and one engine per host, each played at playback speed through its
// local API by a reader on its own host. Engines join over a while, some are killed and replaced, and a
// group is cut off from the rest for a time; the report gives, per peer protocol and content, where the
// bytes came from, stalls, start-up times, memory, CPU and peer connections. The same audience may also
// be run with peers off, to tell what the peers saved the CDN.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SwarmNetwork.h"

namespace testing_support {

struct SwarmOptions {
    int engines = 100;
    LinkProfile profile;
    unsigned seed = 1;
    // Engines start spread over this many seconds.
    double joinSeconds = 60;
    // Each reader plays this long.
    double playSeconds = 120;
    // Share of the engines killed at a random moment of their play and replaced by a new engine.
    double churnShare = 0.2;
    // Engines cut off from the other engines for `partitionSeconds`, half way through; 0: no cut.
    int partitionGroup = 20;
    double partitionSeconds = 30;
    // The CDN's rate per connection, as an edge limits it.
    int cdnRateKiB = 512;
    // The selector's limit of peers each engine holds.
    int maxPeers = 8;
    // Seconds a reader holds before it plays; a slice later than its buffer allows is a stall.
    double bufferSeconds = 4;
    // The vod's length; the live window is made from the same segments.
    int vodSeconds = 180;
    // Which contents and peer kinds take part; the engines are dealt out among them in turn.
    bool vod = true;
    bool live = true;
    bool websocket = true;
    bool rtmfp = true;
    // False starts every engine with its peer kinds turned off: the CDN serves all.
    bool peers = true;
    // Runs the same audience (same options, seed and media) a second time with peers off, after or
    // before the run with peers, for the CDN bytes that run cost.
    enum class Baseline { none, after, before };
    Baseline peersOff = Baseline::none;
    // vrnd's folder; the RTMFP rendezvous script and its key folder (RTMFP groups need them).
    std::string binDir;
    std::string rtmfpServerScript;
    std::string rtmfpFixtureDir;
    // Media, logs and the engines' data; removed when the run is interrupted unless `keepWork`.
    std::filesystem::path work;
    bool keepWork = false;
    // Prints progress lines to standard error.
    bool verbose = false;
};

struct SwarmGroupFigures {
    std::string protocol;
    std::string content;
    int engines = 0;
    int replaced = 0;
    long long bytesToReaders = 0;
    // What the engines received, by their own statistics, and of it from peers.
    long long receivedBytes = 0;
    long long peerBytes = 0;
    long long cdnBytes = 0;
    // What came again of pieces already held, from peers or the CDN.
    long long duplicateBytes = 0;
    // Per engine host, what its engines received (second copies too) over what its reader played: mean
    // and worst.
    double wasteMean = 0;
    double wasteMax = 0;
    int stalls = 0;
    double stalledSeconds = 0;
    // One line per stall: the reader's host, the slice, and when it was listed, asked for and arrived.
    std::vector<std::string> stallNotes;
    int readersIncomplete = 0;
    // First segment, through the engine and straight from the CDN on the same host.
    double startupMedian = 0;
    double startupWorst = 0;
    double cdnStartupMedian = 0;
    double peakResidentMiB = 0;
    double meanResidentMiB = 0;
    double meanCpuSeconds = 0;
    double meanPeerConnections = 0;
    int maxPeerConnections = 0;
};

struct SwarmReport {
    std::string error;
    std::string profile;
    int engines = 0;
    // Kilobits a second each engine host's link carries up; 0: no limit.
    int uploadKbit = 0;
    std::vector<SwarmGroupFigures> groups;
    // The same groups with peers off, when that run was asked for.
    std::vector<SwarmGroupFigures> peersOff;
    // A digest (64-bit FNV-1a) of the segment files the CDN served, in this run and in the run with peers
    // off: the two play the same files.
    unsigned long long mediaDigest = 0;
    unsigned long long peersOffMediaDigest = 0;
    // The share of the CDN bytes of group `g`'s peers-off run its run with peers did not cost: 1 - on / off.
    double saved(size_t g) const;
    // The table, one line per group (and per group of the run with peers off).
    std::string table() const;
};

SwarmReport runSwarm(const SwarmOptions& options);

}  // namespace testing_support
