#include "tests/support/Swarm.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "devserver/DevServer.h"
#include "tests/support/RtmfpServerProcess.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

namespace testing_support {

namespace {

namespace fs = std::filesystem;
using SwarmClock = std::chrono::steady_clock;

constexpr size_t kPacket = 188;
constexpr size_t kPieceBytes = kPacket * 160;
constexpr double kSegmentSeconds = 2.0;
// Seconds of media encoded; a longer vod repeats them.
constexpr int kDistinctSeconds = 10;
// The live source keeps a little over a minute of segments, each with its start on the wall clock: the
// engines ask for the window from a minute behind the newest segment (their play offset), and a live
// edge answers from there on. The stream has been on air for a whole window when the first engine
// joins.
constexpr int kLiveWindow = 31;
// The selector's tuning, as the peer benchmark gives it: a short urgent window, so that engines a few
// seconds apart can help each other (the peers each engine holds come from the options).
constexpr const char* kSelectorTuning =
    "\"urgentSize\":2,\"p2pUploadEnabled\":true,\"p2pUploadLimit\":false,\"hbInterval\":2,"
    "\"p2pShareRangeInterval\":2,\"p2pUrgentUploadEnabled\":true";

double secondsSince(SwarmClock::time_point start) {
    return std::chrono::duration<double>(SwarmClock::now() - start).count();
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path& path, const std::string& data) {
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    fs::rename(temporary, path);
}

// A segment padded with null packets up to whole pieces: peers exchange pieces of one size.
std::string padded(std::string data) {
    static const std::string nullPacket = [] {
        std::string packet(kPacket, '\xFF');
        packet[0] = '\x47';
        packet[1] = '\x1F';
        packet[2] = '\xFF';
        packet[3] = '\x10';
        return packet;
    }();
    data.resize(data.size() / kPacket * kPacket);
    while (data.size() % kPieceBytes != 0)
        data += nullPacket;
    return data;
}

// An H.264/AAC transport stream cut into two-second segments by ffmpeg, padded to whole pieces.
std::vector<std::string> makeSegments(const fs::path& folder, int seconds, std::string& error) {
    fs::create_directories(folder);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100 -t " +
        std::to_string(seconds) +
        " -c:v libx264 -preset ultrafast -b:v 600k -maxrate 600k -bufsize 600k -g 50 -keyint_min 50 "
        "-sc_threshold 0 -c:a aac -b:a 64k -f hls -hls_time 2 -hls_list_size 0 -hls_segment_filename " +
        (folder / "src%04d.ts").string() + " " + (folder / "src.m3u8").string() + " 2>&1";
    std::string out;
    if (swarmCommand(command, &out) != 0) {
        error = "ffmpeg could not make the media: " + out;
        return {};
    }
    std::vector<std::string> segments;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "src%04d.ts", i);
        if (!fs::exists(folder / name))
            break;
        segments.push_back(padded(readWhole(folder / name)));
        fs::remove(folder / name);
    }
    if (segments.size() < 4)
        error = "ffmpeg made too few segments";
    return segments;
}

struct HttpPeek {
    int status = 0;
    std::string body;
};

// One engine slot's measures: a slot is one host, whose engine may be killed and replaced.
struct Slot {
    int host = 0;
    size_t group = 0;
    bool churned = false;
    double startAt = 0;
    double killAt = 0;
    int replaced = 0;
    long long bytesToReaders = 0;
    long long receivedBytes = 0;
    // Copies of pieces the engine held already when they came: received, and never played.
    long long duplicateBytes = 0;
    long long peerBytes = 0;
    int stalls = 0;
    double stalledSeconds = 0;
    std::vector<std::string> stallNotes;
    bool incomplete = false;
    std::vector<double> startups;
    double cdnStartup = -1;
    double peakResidentMiB = 0;
    double cpuSeconds = 0;
    double peerConnectionSamples = 0;
    int samples = 0;
    int maxPeerConnections = 0;
};

struct Group {
    std::string content;
    std::string protocol;
    std::string program;
    // "/<folder>/index.m3u8" on the CDN.
    std::string folder;
    std::string playAddress;
    int protocolIndex = 0;
};

long long numberAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key))
        return 0;
    const auto& value = object[key];
    return value.is_number() ? value.get<long long>() : 0;
}

// The peer connections an engine's state lists, CDN connections left out.
int peerConnections(const nlohmann::json& value) {
    int count = 0;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "connections" && it.value().is_array()) {
                for (const auto& item : it.value())
                    count += item.is_object() && item.value("type", std::string()) != "cdn" ? 1 : 0;
            } else {
                count += peerConnections(it.value());
            }
        }
    } else if (value.is_array()) {
        for (const auto& item : value)
            count += peerConnections(item);
    }
    return count;
}

void residentAndCpu(pid_t pid, double& peakMiB, double& cpuSeconds) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            peakMiB = std::max(peakMiB, std::atof(line.c_str() + 6) / 1024.0);
    }
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::atoll(field.c_str());
        if (index == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class SwarmRun {
  public:
    // `source`: the encoded segments the media is made of, shared by the runs of one audience so that the
    // run with peers off plays the very bytes the run with peers did; empty, they are encoded here.
    SwarmRun(const SwarmOptions& options, std::vector<std::string>& source)
        : options_(options), source_(source), random_(options.seed) {}

    SwarmReport run();

  private:
    void note(const std::string& text) const {
        if (options_.verbose)
            std::fprintf(stderr, "[swarm %6.1f s] %s\n", secondsSince(start_), text.c_str());
    }
    std::string prepareMedia();
    std::string startCdn();
    std::string startServices();
    void publishLive(std::atomic<bool>& stop);
    void runSlot(Slot& slot);
    bool playOnce(Slot& slot, VrndEngine& engine, double until, double killAt);
    void sample(Slot& slot, VrndEngine& engine);
    std::map<std::string, long long> cdnBytesByFolder() const;

    SwarmOptions options_;
    std::vector<std::string>& source_;
    SwarmNetwork network_;
    std::mt19937 random_;
    SwarmClock::time_point start_ = SwarmClock::now();
    fs::path media_;
    std::vector<std::string> segments_;
    std::vector<Group> groups_;
    std::unique_ptr<DevServer> services_;
    std::unique_ptr<RtmfpServerProcess> rendezvous_;
    std::string servicesHost_;
    std::string rtmfpHost_;
    double endAt_ = 0;
};

std::string SwarmRun::prepareMedia() {
    media_ = options_.work / "cdn";
    std::string error;
    // Encoding is the costliest part of the set-up on a loaded machine: a few distinct segments are
    // made and the vod takes them round and round, as the live window does. The encoder's output differs
    // from one encoding to the next, so a second run of the audience takes the first one's.
    if (source_.empty()) {
        source_ =
            makeSegments(options_.work / "source", std::min(options_.vodSeconds, kDistinctSeconds), error);
        if (!error.empty()) {
            source_.clear();
            return error;
        }
    }
    const std::vector<std::string>& distinct = source_;
    const auto count = static_cast<size_t>(std::max(options_.vodSeconds / kSegmentSeconds, 1.0));
    for (size_t i = 0; i < count; ++i)
        segments_.push_back(distinct[i % distinct.size()]);
    fs::create_directories(media_);
    for (size_t i = 0; i < segments_.size(); ++i)
        writeWhole(media_ / ("seg" + std::to_string(i) + ".ts"), segments_[i]);
    const std::string tag = std::to_string(::getpid());
    for (const char* content : {"vod", "live"}) {
        if ((std::string(content) == "vod" && !options_.vod) ||
            (std::string(content) == "live" && !options_.live))
            continue;
        for (const char* protocol : {"websocket", "rtmfp"}) {
            if ((std::string(protocol) == "websocket" && !options_.websocket) ||
                (std::string(protocol) == "rtmfp" && !options_.rtmfp))
                continue;
            Group group;
            group.content = content;
            group.protocol = protocol;
            group.protocolIndex = group.protocol == "rtmfp" ? 2 : 3;
            group.folder = group.content + "-" + group.protocol;
            group.program = "swarm-" + group.folder + "-" + tag;
            fs::create_directories(media_ / group.folder);
            groups_.push_back(group);
        }
    }
    if (groups_.empty())
        return "no content or peer kind chosen";
    // Every group has the vod's segments under its own folder, so that the CDN's log tells the groups apart.
    for (const auto& group : groups_) {
        for (size_t i = 0; i < segments_.size(); ++i) {
            const std::string name = "seg" + std::to_string(i) + ".ts";
            fs::create_symlink(media_ / name, media_ / group.folder / name);
        }
        if (group.content != "vod")
            continue;
        std::string playlist =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
            "#EXT-ORVU-PROGRAM-ID:" +
            group.program + "\n";
        int64_t pieceId = 1;
        for (size_t i = 0; i < segments_.size(); ++i) {
            playlist += tsPieceLines(segments_[i], kPieceBytes, pieceId);
            playlist += "#EXTINF:2.000,\nhttp://" + SwarmNetwork::addressOf(SwarmNetwork::kCdnHost) + "/" +
                        group.folder + "/seg" + std::to_string(i) + ".ts\n";
        }
        playlist += "#EXT-X-ENDLIST\n";
        writeWhole(media_ / group.folder / "index.m3u8", playlist);
    }
    return {};
}

// The live window: every two seconds the next segment (the vod's, round and round) joins the
// playlists of the live groups and the oldest leaves, each with its segment id and pieces.
void SwarmRun::publishLive(std::atomic<bool>& stop) {
    int64_t sequence = kLiveWindow - 1;
    const auto segmentLength = std::chrono::milliseconds(static_cast<int>(kSegmentSeconds * 1000));
    // Segment `id` went on air at origin + id segment lengths, on the wall clock the engines share;
    // the first newest segment has just ended.
    const int64_t origin =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() -
        static_cast<int64_t>((sequence + 1) * kSegmentSeconds);
    auto due = SwarmClock::now();
    while (!stop.load()) {
        sequence += 1;
        for (const auto& group : groups_) {
            if (group.content != "live")
                continue;
            const int64_t first = std::max<int64_t>(0, sequence - kLiveWindow);
            std::string playlist =
                "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:" +
                std::to_string(first) + "\n#EXT-ORVU-PROGRAM-ID:" + group.program + "\n";
            for (int64_t id = first; id < sequence; ++id) {
                const auto index = static_cast<size_t>(id % static_cast<int64_t>(segments_.size()));
                // Piece numbers run on across the rounds of the pool: the first piece of a segment is
                // the count of every piece before it.
                int64_t pieceId = 1;
                for (int64_t before = 0; before < id; ++before)
                    pieceId += static_cast<int64_t>(
                        segments_[static_cast<size_t>(before % static_cast<int64_t>(segments_.size()))]
                            .size() /
                        kPieceBytes);
                const std::string name = "live" + std::to_string(id) + ".ts";
                if (!fs::exists(fs::symlink_status(media_ / group.folder / name)))
                    fs::create_symlink(media_ / ("seg" + std::to_string(index) + ".ts"),
                                       media_ / group.folder / name);
                playlist += "#EXT-ORVU-SEGMENT-ID:" + std::to_string(id) + "\n#EXT-ORVU-START-TIME:" +
                            std::to_string(origin + static_cast<int64_t>(id * kSegmentSeconds)) + "\n" +
                            tsPieceLines(segments_[index], kPieceBytes, pieceId) + "#EXTINF:2.000,\n" + name +
                            "\n";
            }
            writeWhole(media_ / group.folder / "index.m3u8", playlist);
        }
        due += segmentLength;
        while (!stop.load() && SwarmClock::now() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string SwarmRun::startCdn() {
    const fs::path prefix = options_.work / "nginx";
    fs::create_directories(prefix / "logs");
    const std::string config =
        "user root;\nworker_processes 2;\ndaemon on;\npid " + (prefix / "nginx.pid").string() +
        ";\nerror_log " + (prefix / "logs/error.log").string() +
        ";\nevents { worker_connections 8192; }\nhttp {\n"
        "  log_format swarm '$uri $body_bytes_sent $status';\n  access_log " +
        (prefix / "logs/access.log").string() +
        " swarm;\n  sendfile on;\n  keepalive_requests 100000;\n  types { video/mp2t ts; "
        "application/vnd.apple.mpegurl m3u8; }\n"
        "  client_body_temp_path " +
        (prefix / "tmp").string() + ";\n  server {\n    listen " +
        SwarmNetwork::addressOf(SwarmNetwork::kCdnHost) + ":80;\n    root " + media_.string() +
        ";\n    limit_rate " + std::to_string(options_.cdnRateKiB) +
        "k;\n    location ~ \\.m3u8$ { add_header Cache-Control no-cache; limit_rate 0; }\n  }\n}\n";
    writeWhole(prefix / "nginx.conf", config);
    std::string out;
    if (swarmCommand("ip netns exec " + network_.namespaceOf(SwarmNetwork::kCdnHost) + " nginx -p " +
                         prefix.string() + " -c " + (prefix / "nginx.conf").string() + " 2>&1",
                     &out) != 0)
        return "nginx did not start: " + out;
    return {};
}

std::string SwarmRun::startServices() {
    std::string error;
    // Started from a thread inside the service host: the servers' sockets and threads live there.
    std::thread starter([&] {
        if (!network_.enter(SwarmNetwork::kServiceHost)) {
            error = "cannot enter the service host";
            return;
        }
        services_ = std::make_unique<DevServer>();
        if (!services_->start()) {
            error = "the devserver did not start";
            return;
        }
        if (options_.rtmfp && !options_.rtmfpServerScript.empty()) {
            rendezvous_ = std::make_unique<RtmfpServerProcess>(options_.rtmfpServerScript,
                                                               options_.rtmfpFixtureDir, 1000000000, 100000);
            if (rendezvous_->port <= 0)
                error = "the RTMFP rendezvous did not start";
        }
    });
    starter.join();
    if (!error.empty())
        return error;
    const std::string address = SwarmNetwork::addressOf(SwarmNetwork::kServiceHost);
    servicesHost_ = address + ":" + std::to_string(services_->port());
    rtmfpHost_ = rendezvous_ ? address + ":" + std::to_string(rendezvous_->port) : servicesHost_;
    const std::string cdn = "http://" + SwarmNetwork::addressOf(SwarmNetwork::kCdnHost);
    for (auto& group : groups_) {
        const std::string list = cdn + "/" + group.folder + "/index.m3u8";
        DevServer::Override gslb;
        gslb.body = "{\"ercode\":0,\"geo\":\"CN.1.1.1.1\",\"location\":\"" + list +
                    "\",\"nodelist\":[{\"name\":\"PRIMARY\",\"location\":\"" + list + "\"}]}";
        services_->setOverride("/gslb/" + group.program, gslb);
        group.playAddress = group.content == "vod" ? "http://" + servicesHost_ + "/gslb/" + group.program
                                                   : list + "?stream_id=" + group.program;
    }
    // Each engine pre-fetches this share of a new live segment's pieces that no peer has announced
    // yet, and the engines of a group all see the segment within seconds of each other; a piece no
    // one took is later fetched by all of them. The selector, knowing the audience, hands out the
    // rate that keeps both low: ln n / n for n engines in a group.
    const double audience = std::max(2.0, static_cast<double>(options_.engines) / groups_.size());
    const std::string fetchRate = std::to_string(std::clamp(std::log(audience) / audience, 0.1, 0.5));
    DevServer::Override selector;
    selector.body = "{\"result\":\"success\",\"server\":\"swarm-selector\",\"value\":{\"rtmfpId\":\"" +
                    rtmfpHost_ + "\",\"proxyId\":\"" + servicesHost_ + "\",\"trackerId\":\"" + servicesHost_ +
                    "\",\"maxPeers\":" + std::to_string(options_.maxPeers) + "," + kSelectorTuning +
                    ",\"fetchRate\":" + fetchRate +
                    ",\"protocols\":{\"cdn\":{\"disabled\":false},\"rtmfp\":{\"disabled\":false},"
                    "\"websocket\":{\"disabled\":false},\"webrtc\":{\"disabled\":true}}}}";
    services_->setOverride("/query", selector);
    return {};
}

void SwarmRun::sample(Slot& slot, VrndEngine& engine) {
    // The older form of the state lists each channel's connections.
    const auto state = nlohmann::json::parse(engine.get("/state/current").body, nullptr, false);
    if (state.is_discarded())
        return;
    const int connections = peerConnections(state);
    slot.peerConnectionSamples += connections;
    slot.samples += 1;
    slot.maxPeerConnections = std::max(slot.maxPeerConnections, connections);
}

// Plays the group's content through `engine` in real time until `until` (or `killAt`, seconds since the
// start of the run): the reader first takes slices back to back until it holds its buffer, and plays from
// then on; a slice is asked for once it is within the buffer of the playback position, and one that
// arrives after the position reached it (the reader waited longer than its buffer held) is a stall, after
// which playback waits for it. False when the reader could not play to its end.
bool SwarmRun::playOnce(Slot& slot, VrndEngine& engine, double until, double killAt) {
    const Group& group = groups_[slot.group];
    const std::string target = "/play?enc=raw&url=" + percentEncoded(group.playAddress);
    const double stopAt = std::min(until, killAt);
    const auto asked = SwarmClock::now();
    std::vector<std::string> played;
    SwarmClock::time_point playbackStart{};
    double position = 0;  // seconds of media whose playback has begun, or held before it begins
    double nextSample = secondsSince(start_);
    bool first = true;
    // A player starting with a single slice would wait on the next one with less than its buffer.
    bool playing = false;
    // When each slice first appeared in the engine's list, to tell a late list from a late slice.
    std::map<std::string, double> listedAt;
    // Every 5 s, between slices too: a vod list holds the whole play, so its slice loop runs to the end.
    const auto sampleWhenDue = [&] {
        if (secondsSince(start_) < nextSample)
            return;
        sample(slot, engine);
        nextSample = secondsSince(start_) + 5;
    };
    while (secondsSince(start_) < stopAt) {
        sampleWhenDue();
        const VrndReply list = engine.get(target);
        std::vector<std::pair<std::string, double>> slices;
        double duration = kSegmentSeconds;
        std::istringstream lines(list.body);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("#EXTINF:", 0) == 0) {
                duration = std::atof(line.c_str() + 8);
            } else if (!line.empty() && line[0] != '#') {
                std::string path = line;
                if (path.rfind("http://", 0) == 0) {
                    const size_t slash = path.find('/', 7);
                    path = slash == std::string::npos ? "/" : path.substr(slash);
                } else if (path[0] != '/') {
                    path = "/" + path;
                }
                listedAt.emplace(path, secondsSince(start_));
                slices.emplace_back(path, duration);
            }
        }
        if (list.status != 200 || slices.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        // A live reader joins three segments behind the newest, as players do, and from then on goes
        // on after the last slice it played, never back to older ones still in the window.
        size_t next = 0;
        if (group.content == "live" && played.empty() && slices.size() > 3)
            next = slices.size() - 3;
        for (size_t i = 0; group.content == "live" && !played.empty() && i < slices.size(); ++i) {
            if (slices[i].first == played.back())
                next = i + 1;
        }
        while (next < slices.size() &&
               std::find(played.begin(), played.end(), slices[next].first) != played.end())
            next += 1;
        bool progressed = false;
        for (; next < slices.size() && secondsSince(start_) < stopAt; ++next) {
            sampleWhenDue();
            if (playing) {
                const auto playsAt = playbackStart + std::chrono::duration_cast<SwarmClock::duration>(
                                                         std::chrono::duration<double>(position));
                const auto askAt = playsAt - std::chrono::duration_cast<SwarmClock::duration>(
                                                 std::chrono::duration<double>(options_.bufferSeconds));
                while (SwarmClock::now() < askAt && secondsSince(start_) < stopAt)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (secondsSince(start_) >= stopAt)
                    break;
            }
            const double askedAt = secondsSince(start_);
            VrndReply slice;
            const auto giveUp = SwarmClock::now() + std::chrono::seconds(30);
            while ((slice = engine.get(slices[next].first)).status != 200 || slice.body.empty()) {
                if (SwarmClock::now() > giveUp || secondsSince(start_) >= stopAt)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (slice.status != 200 || slice.body.empty())
                break;
            const auto arrived = SwarmClock::now();
            slot.bytesToReaders += static_cast<long long>(slice.body.size());
            played.push_back(slices[next].first);
            progressed = true;
            if (first) {
                first = false;
                slot.startups.push_back(std::chrono::duration<double>(arrived - asked).count());
            }
            if (!playing) {
                position += slices[next].second;
                if (position >= options_.bufferSeconds) {
                    playing = true;
                    playbackStart = arrived;
                }
                continue;
            }
            const auto playsAt = playbackStart + std::chrono::duration_cast<SwarmClock::duration>(
                                                     std::chrono::duration<double>(position));
            if (arrived > playsAt) {
                const double late = std::chrono::duration<double>(arrived - playsAt).count();
                slot.stalls += 1;
                slot.stalledSeconds += late;
                char text[256];
                std::snprintf(text, sizeof(text),
                              "host %d %s: listed at %.2f s, asked at %.2f s, arrived at %.2f s, %.2f s late",
                              slot.host, slices[next].first.c_str(), listedAt[slices[next].first], askedAt,
                              secondsSince(start_), late);
                slot.stallNotes.push_back(text);
                playbackStart +=
                    std::chrono::duration_cast<SwarmClock::duration>(std::chrono::duration<double>(late));
            }
            position += slices[next].second;
        }
        if (group.content == "vod" && next >= slices.size())
            return true;
        if (!progressed)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return secondsSince(start_) >= stopAt;
}

void SwarmRun::runSlot(Slot& slot) {
    if (!network_.enter(slot.host)) {
        slot.incomplete = true;
        return;
    }
    while (secondsSince(start_) < slot.startAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Group& group = groups_[slot.group];
    // The same first segment straight from the CDN, through the same link: the start-up to beat.
    {
        const auto began = SwarmClock::now();
        const std::string cdn = SwarmNetwork::addressOf(SwarmNetwork::kCdnHost);
        const VrndReply list = vrndGet(cdn, 80, "/" + group.folder + "/index.m3u8");
        std::string firstSegment;
        std::istringstream lines(list.body);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line[0] != '#') {
                firstSegment = line;
                if (group.content == "vod")
                    break;
            }
        }
        if (firstSegment.rfind("http://", 0) == 0)
            firstSegment = firstSegment.substr(firstSegment.find('/', 7));
        else
            firstSegment = "/" + group.folder + "/" + firstSegment;
        if (list.status == 200 && vrndGet(cdn, 80, firstSegment).status == 200)
            slot.cdnStartup = secondsSince(began);
    }
    const double until = slot.startAt + options_.playSeconds;
    const std::string address = SwarmNetwork::addressOf(slot.host);
    const std::string other = group.protocol == "rtmfp" ? "websocket" : "rtmfp";
    // Only a number goes into the engine's parameters, where other text could name other hosts.
    const char* levelText = std::getenv("SWARM_LOG_LEVEL");
    const bool levelIsNumber = levelText != nullptr && *levelText != '\0' && std::strlen(levelText) <= 2 &&
                               std::all_of(levelText, levelText + std::strlen(levelText),
                                           [](char c) { return c >= '0' && c <= '9'; });
    // Peers off: the engine's own start values turn off every peer kind, as an app without peers would.
    const std::string disabled = options_.peers ? "&disable_" + other + "=1&disable_webrtc=1"
                                                : "&disable_websocket=1&disable_rtmfp=1&disable_webrtc=1";
    // Without traffic reports the engine's traffic counters (the copies it threw away among them) hold
    // the whole play rather than the last minute's; here the reports had nobody to go to.
    const std::string params = std::string("&log_level=") + (levelIsNumber ? levelText : "2") +
                               "&gslb_host=" + servicesHost_ + "&selector_host=" + servicesHost_ + disabled +
                               "&traffic_report=0";
    double killAt = slot.churned ? slot.killAt : 1e18;
    for (int incarnation = 0;; ++incarnation) {
        const fs::path folder =
            options_.work / "engines" / (std::to_string(slot.host) + "-" + std::to_string(incarnation));
        VrndEngine engine(options_.binDir + "/vrnd", address, folder, params);
        if (engine.port <= 0) {
            slot.incomplete = true;
            return;
        }
        const bool played = playOnce(slot, engine, until, killAt);
        sample(slot, engine);
        const auto state = nlohmann::json::parse(engine.get("/state/current?vrn=1").body, nullptr, false);
        if (!state.is_discarded() && state.contains("channels") && state["channels"].is_array() &&
            !state["channels"].empty()) {
            const auto& stats = state["channels"][0].value("statData", nlohmann::json::object());
            slot.receivedBytes += numberAt(stats, "totalReceiveBytes");
            // The statistics count a piece once, when it is stored; a second copy is only in the traffic.
            const auto& traffic = state["channels"][0].value("reportTraffic", nlohmann::json::object());
            slot.duplicateBytes +=
                numberAt(traffic, "discardedFromP2P") + numberAt(traffic, "discardedFromCdn");
            if (stats.contains("protocols") && stats["protocols"].is_array() &&
                stats["protocols"].size() > static_cast<size_t>(group.protocolIndex))
                slot.peerBytes += numberAt(stats["protocols"][static_cast<size_t>(group.protocolIndex)],
                                           "totalReceiveBytes");
        }
        double peak = 0;
        double cpu = 0;
        residentAndCpu(engine.pid(), peak, cpu);
        slot.peakResidentMiB = std::max(slot.peakResidentMiB, peak);
        slot.cpuSeconds += cpu;
        if (secondsSince(start_) < until && killAt < until) {
            // Churn: the engine dies at once, and a new one takes the host's place.
            ::kill(engine.pid(), SIGKILL);
            engine.stop();
            killAt = 1e18;
            slot.replaced += 1;
            continue;
        }
        if (!played)
            slot.incomplete = true;
        engine.stop();
        return;
    }
}

std::map<std::string, long long> SwarmRun::cdnBytesByFolder() const {
    std::map<std::string, long long> bytes;
    std::istringstream log(readWhole(options_.work / "nginx" / "logs" / "access.log"));
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        std::string uri;
        long long sent = 0;
        fields >> uri >> sent;
        if (uri.size() < 4 || uri.compare(uri.size() - 3, 3, ".ts") != 0)
            continue;
        const size_t slash = uri.find('/', 1);
        if (slash != std::string::npos)
            bytes[uri.substr(1, slash - 1)] += sent;
    }
    return bytes;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

SwarmReport SwarmRun::run() {
    SwarmReport report;
    report.profile = options_.profile.name;
    report.engines = options_.engines;
    report.uploadKbit = options_.profile.uploadKbit;
    if (const std::string why = SwarmNetwork::unavailable(); !why.empty()) {
        report.error = why;
        return report;
    }
    if (options_.engines < 1 || options_.engines > 250) {
        report.error = "a swarm has 1 to 250 engines";
        return report;
    }
    // From here on an interrupted run leaves nothing behind either.
    if (!(report.error = network_.guard(options_.keepWork ? fs::path() : options_.work)).empty())
        return report;
    fs::create_directories(options_.work);
    // The engines reach the swarm's own hosts and the gateway search's group on their segment, and
    // under the loopback guard nothing else.
    if (const char* guard = std::getenv("PALVUE_LOOPBACK_ONLY");
        guard != nullptr && guard[0] != '\0' && std::string(guard) != "0")
        ::setenv("PALVUE_LOOPBACK_ONLY", "198.18.0.0/16,239.255.255.250/32", 1);
    report.error = prepareMedia();
    report.mediaDigest = 14695981039346656037ull;
    for (const auto& segment : segments_)
        for (const unsigned char byte : segment)
            report.mediaDigest = (report.mediaDigest ^ byte) * 1099511628211ull;
    if (report.error.empty())
        report.error = network_.make(options_.engines + 2, options_.profile, options_.seed);
    note("network of " + std::to_string(options_.engines + 2) + " hosts made");
    if (report.error.empty())
        report.error = startCdn();
    if (report.error.empty())
        report.error = startServices();
    if (!report.error.empty())
        return report;
    std::atomic<bool> stopLive{false};
    std::thread live([&] { publishLive(stopLive); });
    // Live groups need their window listed before the first engine joins; the first listing holds a
    // whole window already.
    const auto listedBy = SwarmClock::now() + std::chrono::seconds(10);
    for (const auto& group : groups_)
        while (group.content == "live" && !fs::exists(media_ / group.folder / "index.m3u8") &&
               SwarmClock::now() < listedBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    start_ = SwarmClock::now();

    std::vector<Slot> slots(static_cast<size_t>(options_.engines));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int churned = static_cast<int>(options_.churnShare * options_.engines + 0.5);
    std::vector<size_t> order(slots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    for (size_t i = 0; i < slots.size(); ++i) {
        auto& slot = slots[i];
        slot.host = static_cast<int>(i) + 2;
        slot.group = i % groups_.size();
        slot.startAt =
            options_.engines > 1 ? options_.joinSeconds * static_cast<double>(i) / (options_.engines - 1) : 0;
        slot.killAt = slot.startAt + options_.playSeconds * (0.2 + 0.6 * unit(random_));
    }
    for (int i = 0; i < churned && i < options_.engines; ++i)
        slots[order[static_cast<size_t>(i)]].churned = true;
    endAt_ = options_.joinSeconds + options_.playSeconds;

    std::vector<std::thread> threads;
    for (auto& slot : slots)
        threads.emplace_back([this, &slot] { runSlot(slot); });
    note("engines joining over " + std::to_string(static_cast<int>(options_.joinSeconds)) + " s");

    // Half way through, a group is cut off from the other engines, then let back.
    std::vector<int> group;
    for (size_t i = 0; i < static_cast<size_t>(std::max(0, options_.partitionGroup)) && i < order.size(); ++i)
        group.push_back(slots[order[order.size() - 1 - i]].host);
    if (!group.empty() && options_.partitionSeconds > 0) {
        const double cutAt = endAt_ / 2 - options_.partitionSeconds / 2;
        while (secondsSince(start_) < cutAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        network_.partition(group, true);
        note("cut " + std::to_string(group.size()) + " engines off");
        while (secondsSince(start_) < cutAt + options_.partitionSeconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        network_.partition(group, false);
        note("cut mended");
    }
    for (auto& thread : threads)
        thread.join();
    stopLive = true;
    live.join();
    note("engines done");

    const auto cdnBytes = cdnBytesByFolder();
    for (size_t g = 0; g < groups_.size(); ++g) {
        SwarmGroupFigures figures;
        figures.protocol = groups_[g].protocol;
        figures.content = groups_[g].content;
        auto found = cdnBytes.find(groups_[g].folder);
        figures.cdnBytes = found == cdnBytes.end() ? 0 : found->second;
        std::vector<double> startups;
        std::vector<double> cdnStartups;
        double residentSum = 0;
        double cpuSum = 0;
        double connectionSum = 0;
        double wasteSum = 0;
        int wasteCount = 0;
        for (const auto& slot : slots) {
            if (slot.group != g)
                continue;
            figures.engines += 1;
            if (slot.bytesToReaders > 0) {
                const double waste = static_cast<double>(slot.receivedBytes + slot.duplicateBytes) /
                                     static_cast<double>(slot.bytesToReaders);
                wasteSum += waste;
                wasteCount += 1;
                figures.wasteMax = std::max(figures.wasteMax, waste);
            }
            figures.replaced += slot.replaced;
            figures.bytesToReaders += slot.bytesToReaders;
            figures.peerBytes += slot.peerBytes;
            figures.receivedBytes += slot.receivedBytes;
            figures.duplicateBytes += slot.duplicateBytes;
            figures.stalls += slot.stalls;
            figures.stalledSeconds += slot.stalledSeconds;
            figures.stallNotes.insert(figures.stallNotes.end(), slot.stallNotes.begin(),
                                      slot.stallNotes.end());
            figures.readersIncomplete += slot.incomplete ? 1 : 0;
            startups.insert(startups.end(), slot.startups.begin(), slot.startups.end());
            if (slot.cdnStartup >= 0)
                cdnStartups.push_back(slot.cdnStartup);
            figures.peakResidentMiB = std::max(figures.peakResidentMiB, slot.peakResidentMiB);
            residentSum += slot.peakResidentMiB;
            cpuSum += slot.cpuSeconds;
            connectionSum += slot.samples > 0 ? slot.peerConnectionSamples / slot.samples : 0;
            figures.maxPeerConnections = std::max(figures.maxPeerConnections, slot.maxPeerConnections);
        }
        if (wasteCount > 0)
            figures.wasteMean = wasteSum / wasteCount;
        if (figures.engines > 0) {
            figures.meanResidentMiB = residentSum / figures.engines;
            figures.meanCpuSeconds = cpuSum / figures.engines;
            figures.meanPeerConnections = connectionSum / figures.engines;
        }
        figures.startupMedian = median(startups);
        figures.startupWorst = startups.empty() ? 0 : *std::max_element(startups.begin(), startups.end());
        figures.cdnStartupMedian = median(cdnStartups);
        report.groups.push_back(figures);
    }
    return report;
}

}  // namespace

double SwarmReport::saved(size_t g) const {
    if (g >= groups.size() || g >= peersOff.size() || peersOff[g].cdnBytes <= 0)
        return 0;
    return 1.0 - static_cast<double>(groups[g].cdnBytes) / static_cast<double>(peersOff[g].cdnBytes);
}

namespace {

// One group's line; `off` is the same group with peers off, when it ran.
std::string groupLine(const SwarmGroupFigures& group, const SwarmGroupFigures* off, double saved) {
    // Peers' share of what the engines received, by their own count; the offload is what the CDN's log
    // did not send of it. The saving is against the CDN's log of the run with peers off.
    const double received = static_cast<double>(group.receivedBytes);
    char offText[64] = "         -        -";
    if (off != nullptr)
        std::snprintf(offText, sizeof(offText), "%8.1f M %7.1f%%",
                      static_cast<double>(off->cdnBytes) / 1048576.0, 100.0 * saved);
    char line[640];
    std::snprintf(
        line, sizeof(line),
        "%-9s %-4s %4d %4d %8.1f M %8.1f M %8.1f M %s %6.1f%% %6.1f%% %5.2f/%5.2f %6d %8.1f %5.2f/%5.2f s "
        "%7.2f s %5.1f/%5.1f M %7.1f %5.1f/%3d%s\n",
        group.protocol.c_str(), group.content.c_str(), group.engines, group.replaced,
        static_cast<double>(group.bytesToReaders) / 1048576.0, received / 1048576.0,
        static_cast<double>(group.cdnBytes) / 1048576.0, offText,
        received > 0 ? 100.0 * static_cast<double>(group.peerBytes) / received : 0.0,
        received > 0 ? 100.0 * (1.0 - static_cast<double>(group.cdnBytes) / received) : 0.0, group.wasteMean,
        group.wasteMax, group.stalls, group.stalledSeconds, group.startupMedian, group.startupWorst,
        group.cdnStartupMedian, group.peakResidentMiB, group.meanResidentMiB, group.meanCpuSeconds,
        group.meanPeerConnections, group.maxPeerConnections,
        group.readersIncomplete > 0
            ? ("  (" + std::to_string(group.readersIncomplete) + " readers incomplete)").c_str()
            : "");
    return line;
}

}  // namespace

std::string SwarmReport::table() const {
    std::string out;
    char line[640];
    const std::string upload = uploadKbit > 0 ? ", " + std::to_string(uploadKbit) + " kbit/s up" : "";
    std::snprintf(line, sizeof(line), "profile %s, %d engines%s%s%s\n", profile.c_str(), engines,
                  upload.c_str(), error.empty() ? "" : ": ", error.c_str());
    out += line;
    std::snprintf(line, sizeof(line),
                  "%-9s %-4s %4s %4s %10s %10s %10s %10s %8s %7s %7s %11s %6s %8s %13s %9s %13s %7s %9s\n",
                  "protocol", "kind", "eng", "repl", "to readers", "received", "CDN log", "CDN off", "saved",
                  "peers", "offload", "recv/played", "stalls", "stall s", "start med/max", "CDN start",
                  "RSS max/mean", "CPU s", "peers avg/max");
    out += line;
    for (size_t g = 0; g < groups.size(); ++g)
        out += groupLine(groups[g], g < peersOff.size() ? &peersOff[g] : nullptr, saved(g));
    if (!peersOff.empty())
        out += "the same audience with peers off:\n";
    for (const auto& group : peersOff)
        out += groupLine(group, nullptr, 0);
    for (const auto* run : {&groups, &peersOff})
        for (const auto& group : *run)
            for (const auto& note : group.stallNotes)
                out += std::string("  stall, ") + (run == &peersOff ? "peers off, " : "") + group.protocol +
                       " " + group.content + ": " + note + "\n";
    return out;
}

namespace {

SwarmReport runSwarmOnce(const SwarmOptions& options, std::vector<std::string>& source) {
    SwarmRun run(options, source);
    return run.run();
}

}  // namespace

SwarmReport runSwarm(const SwarmOptions& options) {
    std::vector<std::string> source;
    if (options.peersOff == SwarmOptions::Baseline::none)
        return runSwarmOnce(options, source);
    SwarmOptions withPeers = options;
    withPeers.peersOff = SwarmOptions::Baseline::none;
    withPeers.peers = true;
    // Its own folder inside the work folder, so that each run's CDN log is its own.
    SwarmOptions without = withPeers;
    without.peers = false;
    without.work = options.work / "peers-off";
    SwarmReport off;
    SwarmReport on;
    if (options.peersOff == SwarmOptions::Baseline::before)
        off = runSwarmOnce(without, source);
    if (off.error.empty())
        on = runSwarmOnce(withPeers, source);
    if (on.error.empty() && off.groups.empty())
        off = runSwarmOnce(without, source);
    if (!off.error.empty()) {
        on.profile = options.profile.name;
        on.engines = options.engines;
        on.error = "with peers off: " + off.error;
    }
    on.peersOff = off.groups;
    on.peersOffMediaDigest = off.mediaDigest;
    return on;
}

}  // namespace testing_support
