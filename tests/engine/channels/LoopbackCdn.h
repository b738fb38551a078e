#pragma once
// A loopback CDN and GSLB for channel tests: serves an HLS folder whose playlist lists every segment
// in pieces with their sizes and checksums, answers GSLB queries with the playlist's location and
// node list, logs the Range header of every segment request, and can be told to ignore Range, cut
// bodies short, fail with 5xx or send the playlist as raw deflate data under "Content-Encoding: deflate".

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/support/Compressed.h"

namespace channel_testing {

// The checksum a playlist gives a piece of transport stream: four words of every 188-byte packet.
inline uint32_t tsChecksum(const std::string& data) {
    uint32_t accumulator = 0xFFFFFFFFu;
    if (data.size() >= 188) {
        for (size_t offset = 0; offset + 51 < data.size(); offset += 47) {
            const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + offset + 4;
            accumulator ^= (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
    }
    return (~(accumulator + (accumulator >> 16))) & 0xFFFFu;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Segment {
    std::string name;
    double seconds = 0;
    std::string data;
};

// Segments of `count` pieces' worth of bytes each; the bytes are a pattern that makes every piece's
// checksum differ.
inline std::vector<Segment> patternSegments(int count, size_t bytes, double seconds) {
    std::vector<Segment> segments;
    for (int i = 0; i < count; ++i) {
        Segment segment;
        segment.name = "seg" + std::to_string(i) + ".ts";
        segment.seconds = seconds;
        segment.data.resize(bytes);
        for (size_t k = 0; k < bytes; ++k)
            segment.data[k] = static_cast<char>((k * 7 + static_cast<size_t>(i) * 13 + k / 188) & 0xFF);
        segments.push_back(std::move(segment));
    }
    return segments;
}

// The segments of an HLS folder's "index.m3u8", in order.
inline std::vector<Segment> folderSegments(const std::filesystem::path& folder) {
    std::vector<Segment> segments;
    std::istringstream in(readFile(folder / "index.m3u8"));
    std::string line;
    double seconds = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#EXTINF:", 0) == 0) {
            seconds = std::stod(line.substr(8));
        } else if (!line.empty() && line[0] != '#') {
            segments.push_back({line, seconds, readFile(folder / line)});
        }
    }
    return segments;
}

class LoopbackCdn {
  public:
    enum class Mode { Normal, IgnoreRange, ShortBody, ServerError };

    // Pieces of `pieceSize` bytes (the last one of a segment shorter); 0: one piece of unknown size.
    LoopbackCdn(std::vector<Segment> segments, size_t pieceSize) : segments_(std::move(segments)) {
        int64_t pieceId = 1;
        playlist_ = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (const auto& segment : segments_) {
            for (size_t offset = 0; pieceSize > 0 && offset < segment.data.size(); offset += pieceSize) {
                const std::string piece = segment.data.substr(offset, pieceSize);
                playlist_ += "#EXT-ORVU-CKS:PN=" + std::to_string(pieceId++) +
                             ",SZ=" + std::to_string(piece.size()) +
                             ",CKS=" + std::to_string(tsChecksum(piece)) + "\n";
            }
            char extinf[64];
            snprintf(extinf, sizeof(extinf), "#EXTINF:%.3f,\n", segment.seconds);
            playlist_ += extinf + segment.name + "\n";
        }
        playlist_ += "#EXT-X-ENDLIST\n";
        server_.Get("/vod/index.m3u8", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            playlistHits_ += 1;
            if (playlistStatus_ != 200) {
                response.status = playlistStatus_;
                return;
            }
            response.status = 200;
            if (rawDeflatePlaylist_) {
                response.set_header("Content-Encoding", "deflate");
                response.set_content(testing_support::rawDeflate(playlist_), "application/vnd.apple.mpegurl");
                return;
            }
            response.set_content(playlist_, "application/vnd.apple.mpegurl");
        });
        server_.Get(R"(/vod/(seg\w+\.ts))",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        serveSegment(request, response);
                    });
        server_.Get("/gslb", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            gslbHits_ += 1;
            gslbSignTimes_.push_back(request.get_param_value("vrntm"));
            std::string nodes = "{\"name\":\"PRIMARY\",\"location\":\"" + playlistUrl() + "\"}";
            for (const auto& extra : extraNodes_)
                nodes += ",{\"name\":\"SECOND\",\"location\":\"" + extra + "\"}";
            response.set_content(
                "{\"ercode\":0,\"location\":\"" + playlistUrl() + "\",\"nodelist\":[" + nodes + "]}",
                "application/json");
        });
        serving_ = std::make_unique<channel_testing::Serving>(server_);
        port_ = serving_->port();
    }
    LoopbackCdn(const LoopbackCdn&) = delete;
    LoopbackCdn& operator=(const LoopbackCdn&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string playlistUrl() const { return base() + "/vod/index.m3u8"; }
    std::string gslbUrl() const { return base() + "/gslb?vid=1"; }
    const std::vector<Segment>& segments() const { return segments_; }
    const std::string& playlist() const { return playlist_; }

    void setMode(Mode mode) {
        std::lock_guard<std::mutex> lock(mutex_);
        mode_ = mode;
    }
    void setPlaylistStatus(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        playlistStatus_ = status;
    }
    void setPlaylistText(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        playlist_ = text;
    }
    void setRawDeflatePlaylist(bool raw) {
        std::lock_guard<std::mutex> lock(mutex_);
        rawDeflatePlaylist_ = raw;
    }
    void addNode(const std::string& location) {
        std::lock_guard<std::mutex> lock(mutex_);
        extraNodes_.push_back(location);
    }
    // "name|range" of every segment request, in arrival order.
    std::vector<std::string> segmentLog() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    int playlistHits() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return playlistHits_;
    }
    int gslbHits() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return gslbHits_;
    }
    // The "vrntm" of every GSLB request, as sent.
    std::vector<std::string> gslbSignTimes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return gslbSignTimes_;
    }

  private:
    void serveSegment(const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        Mode mode;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(name + "|" + request.get_header_value("Range"));
            mode = mode_;
        }
        const Segment* found = nullptr;
        for (const auto& segment : segments_) {
            if (segment.name == name)
                found = &segment;
        }
        if (found == nullptr) {
            response.status = 404;
            return;
        }
        switch (mode) {
            case Mode::ServerError:
                response.status = 503;
                response.set_content("busy", "text/plain");
                return;
            case Mode::IgnoreRange:
                // An explicit 200 makes the library send the whole file whatever the Range asked.
                response.status = 200;
                response.set_content(found->data, "video/mp2t");
                return;
            case Mode::ShortBody: {
                // Announces the full length and closes after half of it.
                auto data = std::make_shared<std::string>(found->data);
                response.status = 200;
                response.set_content_provider(data->size(), "video/mp2t",
                                              [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                                  const size_t half = data->size() / 2;
                                                  if (offset >= half)
                                                      return false;
                                                  sink.write(data->data() + offset,
                                                             std::min(length, half - offset));
                                                  return true;
                                              });
                return;
            }
            case Mode::Normal:
                response.set_content(found->data, "video/mp2t");
                return;
        }
    }

    std::vector<Segment> segments_;
    std::string playlist_;
    httplib::Server server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Mode mode_ = Mode::Normal;
    int playlistStatus_ = 200;
    bool rawDeflatePlaylist_ = false;
    std::vector<std::string> extraNodes_;
    std::vector<std::string> log_;
    int playlistHits_ = 0;
    int gslbHits_ = 0;
    std::vector<std::string> gslbSignTimes_;
    std::unique_ptr<channel_testing::Serving> serving_;
};

}  // namespace channel_testing
