// The real-time media path on stream messages a server may send: FLV audio and video tag headers, the
// AVC decoder configuration record and its Annex B and SDP forms, length-prefixed NAL units, ADTS
// framing, and the FLV and TS writers fed with what was read.
// Input: messages of a type byte (8 audio, 9 video, 18 script), a 2-byte big-endian body length, a
// 3-byte big-endian time in milliseconds and the body.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"
#include "engine/front/media/lib/ByteCursor.h"
#include "engine/front/media/lib/ByteSink.h"
#include "engine/front/media/lib/adts/Header.h"
#include "engine/front/media/lib/flv/AudioTagHeader.h"
#include "engine/front/media/lib/flv/VideoTagHeader.h"
#include "engine/front/media/lib/flv/Writer.h"
#include "engine/front/media/lib/h264/NalLengthReader.h"
#include "engine/front/media/lib/ts/Muxer.h"
#include "tests/fuzz/FuzzInput.h"

namespace media = core::media;
namespace lib = core::media::lib;

namespace {

// Keeps no bytes, only their total, which is enough for the check on whole TS packets once all
// messages have been read.
class CountingSink : public lib::ByteSink {
  public:
    void write(const void* data, size_t size) override {
        // An empty write may come with a null pointer; only a write with a length must point at
        // data.
        if (size > 0)
            fuzz::require(data != nullptr, "written bytes exist");
        written += size;
    }
    size_t written = 0;
};

// A frame of `bytes`, with no payload pointer when there are none, as an empty buffer gives.
lib::ts::Muxer::Frame frameOf(const std::vector<uint8_t>& bytes, int frameType, int32_t compositionTime) {
    // The frame borrows the vector's memory, so the vector must stay alive and unchanged until the
    // muxer call that takes the frame has returned.
    lib::ts::Muxer::Frame frame;
    frame.frameType = frameType;
    frame.compositionTime = compositionTime;
    frame.payload = bytes.data();
    frame.length = bytes.size();
    return frame;
}

// State carried from message to message: a configuration message fills `video` or `audio`, and
// later frames are read by it. The sinks are declared before the writers built on them, so they
// are constructed first and destroyed last.
struct Channel {
    CountingSink flvSink;
    CountingSink tsSink;
    lib::flv::Writer flv{flvSink};
    lib::ts::Muxer ts{tsSink};
    media::avcMetaData video;
    media::audioMetaData audio;
    bool tablesWritten = false;

    // Tries again on each frame until the tables are written, then never again. A track whose
    // configuration has not arrived is passed as null, and one that arrives after the tables does
    // not cause them to be rewritten.
    void tables() {
        if (!tablesWritten)
            tablesWritten =
                ts.writeTables(video.record.valid ? &video : nullptr, audio.isAac ? &audio : nullptr);
    }

    // The FLV writer gets every body as it came, even one whose header does not parse; only AVC
    // bodies go on to the TS side.
    void onVideo(uint32_t t, const uint8_t* body, size_t size) {
        flv.writeVideoTag(t, body, size);
        lib::ByteCursor cursor(body, size);
        lib::flv::VideoTagHeader header;
        if (!header.parse(cursor) || header.codecId != lib::flv::VideoTagHeader::kCodecAvc)
            return;
        if (header.avcPacketType == 0) {
            video.clear();
            video.codecName = "avc1";
            video.isAvc = true;
            if (video.parse(cursor.pos, cursor.remaining())) {
                // Both texts are dropped: the conversions are run only to exercise them on a
                // record that parsed.
                std::string annexB;
                std::string sprop;
                video.record.toAnnexB(annexB);
                video.record.toSpropParameterSets(sprop);
            }
            return;
        }
        // Coded units need a valid record first, since it gives the size of their length prefixes.
        if (header.avcPacketType != 1 || !video.record.valid)
            return;
        std::vector<uint8_t> annexB;
        lib::h264::NalLengthReader units(cursor.pos, cursor.remaining(), video.nalLengthSize());
        while (units.next()) {
            fuzz::require(units.nal >= cursor.pos && units.nal + units.nalLength <= cursor.end,
                          "a NAL unit lies inside its tag");
            // A start code takes the place of the length prefix: with 4-byte lengths, 00 00 00 02
            // 65 88 becomes 00 00 00 01 65 88.
            annexB.insert(annexB.end(), {0, 0, 0, 1});
            annexB.insert(annexB.end(), units.nal, units.nal + units.nalLength);
        }
        tables();
        if (tablesWritten)
            ts.writeVideoFrame(t, frameOf(annexB, header.frameType, header.compositionTime));
    }

    void onAudio(uint32_t t, const uint8_t* body, size_t size) {
        flv.writeAudioTag(t, body, size);
        lib::ByteCursor cursor(body, size);
        lib::flv::AudioTagHeader header;
        if (!header.parse(cursor) || header.soundFormat != lib::flv::AudioTagHeader::kSoundFormatAac)
            return;
        if (header.aacPacketType == 0) {
            audio = media::audioMetaData();
            audio.codecName = "mp4a";
            audio.isAac = true;
            audio.config.assign(reinterpret_cast<const char*>(cursor.pos), cursor.remaining());
            // A shorter configuration leaves these fields at their defaults, yet the track still
            // counts as AAC.
            if (audio.config.size() >= 2) {
                auto first = static_cast<uint8_t>(audio.config[0]);
                auto second = static_cast<uint8_t>(audio.config[1]);
                // Five bits of object type, four of sample rate index (not hertz), four of
                // channels: bytes 0x12 0x10 give 2, 4 and 2.
                audio.objectType = first >> 3;
                audio.sampleRate = ((first & 7) << 1) | (second >> 7);
                audio.channels = (second >> 3) & 15;
            }
            audio.getSampleRate();
            audio.getChannels();
            return;
        }
        if (!audio.isAac)
            return;
        lib::adts::Header adts = lib::adts::buildHeader(audio, cursor.remaining());
        // Seven bytes is an ADTS header without a checksum; the raw AAC payload is appended behind
        // it.
        std::vector<uint8_t> frame(7);
        if (!lib::adts::writeHeader(adts, frame.data(), frame.size()))
            return;
        frame.insert(frame.end(), cursor.pos, cursor.end);
        tables();
        if (tablesWritten)
            ts.writeAudioFrame(t, frameOf(frame, 0, 0));
    }
};

}  // namespace

PALVUE_FUZZ_TARGET(media) {
    fuzz::FuzzInput input(data, size);
    Channel channel;
    channel.flv.writeHeader(true, true);
    while (!input.empty()) {
        uint8_t type = input.byte();
        size_t length = static_cast<size_t>(input.bigEndian(2));
        auto t = static_cast<uint32_t>(input.bigEndian(3));
        std::string_view bytes = input.take(length);
        // A copy of exactly the body's size, so a read past its end leaves the allocation instead
        // of landing in the next message.
        std::vector<uint8_t> body(bytes.begin(), bytes.end());
        // A message of another type is consumed and skipped, and reading goes on with the next
        // one.
        if (type == 8)
            channel.onAudio(t, body.data(), body.size());
        else if (type == 9)
            channel.onVideo(t, body.data(), body.size());
        else if (type == 18)
            channel.flv.writeScriptTag(t, body.data(), body.size());
    }
    // Also holds when no tables or frames were written, as zero bytes are zero packets.
    fuzz::require(channel.tsSink.written % lib::ts::Muxer::kPacketSize == 0, "TS output is whole packets");
    return 0;
}
