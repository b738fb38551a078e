#pragma once
// One media address opened with libavformat and its streams inspected, within bounds no media can move:
// the inspection reads at most kProbeBytes (and kProbeSeconds of media), ends after kProbeTime, decodes no
// H.264 or HEVC picture, and gives up when the bytes it reads hold more NAL unit start codes than
// kProbeStartCodes (libavcodec keeps buffers of kilobytes for each NAL unit of a packet it splits, so a
// stream of one-byte units would cost gigabytes), when a master playlist names more playlists or the input
// opens more connections than kProbeConnections, and it keeps no more than kProbeStreams streams. An MP4
// whose tables declare more samples than kProbeSamples is refused on any read, as the demuxer keeps their
// index for as long as the input is open. Every read, during the inspection and after it, asks `stopped`
// (libavformat's interrupt callback), so a caller that goes away ends a read at once. The players' reader
// and the picture decoder open their media through it, and ask it for the times of their streams' stamps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecParameters;
struct AVPacket;

class MediaInput {
  public:
    // libavformat's and libavcodec's text for one of their error codes.
    static std::string errorText(int code);
    // Enough for libavformat to tell a container's streams: its probe size and its analysis duration.
    static constexpr std::int64_t kProbeBytes = 2'000'000;
    static constexpr double kProbeSeconds = 3;
    // A demuxer reads on past the probe size to finish a packet, a playlist or a header: this holds every
    // byte read while inspecting, the playlist included.
    static constexpr std::int64_t kProbeReadBytes = 16 << 20;
    // Samples an MP4's tables and track runs may declare, and pieces of chunks its sound may be indexed by:
    // the demuxer makes an index entry of 24 bytes for each before it reads any, and a table of one size
    // can declare billions in a few bytes. A table that lists its samples' sizes takes 4 bytes a sample, so
    // the bytes read already hold it to this many (100 MB of index; a three-hour film at 60 frames a second
    // has 650,000).
    static constexpr std::int64_t kProbeSamples = kProbeReadBytes / 4;
    // Streams a container may have while inspecting: each costs the inspection a decoder and its buffers,
    // most of a megabyte, and a TS can name eight thousand in a few kilobytes of tables.
    static constexpr int kProbeStreams = 64;
    // Each costs the inspection about 4 KiB (libavcodec's split of a packet into units); a 1080p60 MPEG-2
    // stream of a slice a row has at most some 12,600 in the three seconds inspected.
    static constexpr int kProbeStartCodes = 16384;
    // Connections opened, and playlists a master playlist names, while inspecting: HLS opens every variant
    // a master playlist names, each with a demuxer of its own, so a playlist of a thousand variants would
    // cost gigabytes and half a minute; it keeps 11 KB for each it names before it opens any, and spends
    // time on every pair of them (40,000 took 6 s and 430 MB).
    static constexpr int kProbeConnections = 64;
    // How long the open and inspection may take, however slowly the network sends.
    static constexpr std::chrono::seconds kProbeTime{15};
    // NAL units and bytes of one packet a decoder is given at most: a picture of the largest size decoded
    // has a few hundred slices at most.
    static constexpr int kMostNalUnits = 1024;
    static constexpr int kMostPacketBytes = 16 << 20;

    explicit MediaInput(std::function<bool()> stopped);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Stops every input's reads and inspection from now on, for good: the process is ending and waits for
    // no media.
    static void stopAll();

    // Opens and inspects; empty on success, else the reason.
    std::string open(const std::string& url);

    AVFormatContext* format() const { return format_; }
    // The stamp of `stream` at `seconds` from the start of the media, rounded down. A time past any media
    // (a stored position, a seek far past a live stream's end) is held to what a stamp can hold.
    std::int64_t stampAt(int stream, double seconds) const;
    double secondsAt(int stream, std::int64_t stamp) const;
    // Whether a read that failed with `result` met the end of the media rather than an error.
    bool endedBy(int result) const;
    // Why a read failed with `result`: the bound it met, else libav's text.
    std::string failureOf(int result) const;
    // Bytes read so far, by every connection the input opened (the playlist and each segment of HLS).
    std::int64_t bytes() const;
    double start() const;
    // NaN when the container gives none (a live stream).
    double duration() const;

    struct Counters;

  private:
    std::function<bool()> stopped_;
    std::unique_ptr<Counters> counters_;
    AVFormatContext* format_ = nullptr;
    bool opened_ = false;
};

// Whether a decoder may be given `packet` of a stream of `codec`: no more than kMostPacketBytes, and for
// H.264 and HEVC no more than kMostNalUnits NAL units (in start-code or length-prefixed form).
bool mediaPacketWithinBounds(const AVCodecParameters& codec, const AVPacket& packet);
