// The messages an RTMP server sends the engine's RTMP source besides media data, read as the source
// reads them: AMF0 commands (a name, a transaction number, then a connect or createStream result),
// AMF0 data messages ("onMetaData" and its stream description) and the AVC and AAC sequence headers
// that open the video and audio.
// Input: one option byte, the message type (mod 4: 0 command, 1 data, 2 video, 3 audio), then the
// message payload.

#include <cstdint>
#include <exception>
#include <string>

#include "engine/channels/rtlstream/MetadatafromRTMP.h"
#include "engine/protocols/rtmp/RTMPSource.h"
#include "source/rtmfpcomm/source/amf_io.h"
#include "tests/fuzz/FuzzInput.h"

using logic::rtlstream::MetadatafromRTMP;
using protocol::cdn::RTMPSource;
namespace amf = rtmfplib::amf;

PALVUE_FUZZ_TARGET(rtmp_command) {
    fuzz::FuzzInput input(data, size);
    const uint8_t kind = input.byte() % 4;
    const auto rest = input.rest();
    const auto* payload = reinterpret_cast<const uint8_t*>(rest.data());
    const size_t length = rest.size();
    MetadatafromRTMP metadata;
    if (kind >= 2) {
        size_t configLength = 0;
        const uint8_t* config =
            MetadatafromRTMP::sequenceHeaderPayload(payload, length, kind == 3, configLength);
        if (config == nullptr)
            return 0;
        fuzz::require(config >= payload && config + configLength <= payload + length,
                      "a configuration record lies inside its header");
        if (kind == 3)
            metadata.setAudioConfig(config, configLength);
        else
            metadata.setVideoConfig(config, configLength);
        metadata.audioFrameDuration();
        metadata.videoFrameDuration();
        return 0;
    }
    // The source logs and drops a message that does not decode.
    try {
        amf::amf_reader reader(payload, payload + length);
        reader.set_version(0);
        const std::string name = RTMPSource::readMessageName(reader);
        if (kind == 1) {
            if (name == "onMetaData") {
                metadata.updateMeta(reader.cur, static_cast<size_t>(reader.end - reader.cur));
                metadata.audioFrameDuration();
                metadata.videoFrameDuration();
            }
            return 0;
        }
        amf::amf_number transaction;
        reader.read(transaction);
        amf::amf_reader again = reader;
        try {
            const int32_t id = RTMPSource::readCreatedStreamId(again);
            fuzz::require(id >= 0, "a stream id is positive or none");
        } catch (const std::exception&) {
        }
        RTMPSource::readConnectCode(reader);
    } catch (const std::exception&) {
    }
    return 0;
}
