#include "engine/protocols/rtmfp/RtmfpPipeMessage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>

#include "source/rtmfpcomm/source/amf_io.h"

namespace protocol::rtmfp {

namespace amf = rtmfplib::amf;

namespace {

template <typename T>
uint32_t pipeEntryOf(amf::amf_serialize_runtime& runtime, amf::amf_reference_type& reference) {
    if (!reference.valid() || reference.index >= runtime.values.size())
        return amf::no_index;
    return boost::get<T>(&runtime.values[reference.index]) != nullptr ? reference.index : amf::no_index;
}

bool pipeArray(amf::amf_object& object, const char* name, amf::amf_array& out) {
    object.get_reference(name, out);
    out.index = pipeEntryOf<amf::array_entry>(*object.runtime, out);
    return out.valid();
}

bool pipeBytes(amf::amf_object& object, const char* name, amf::amf_byte_array& out) {
    object.get_reference(name, out);
    const uint32_t index = pipeEntryOf<amf::raw_entry>(*object.runtime, out);
    out.index =
        index != amf::no_index &&
                boost::get<amf::raw_entry>(object.runtime->values[index]).raw_type == amf::type_byte_array
            ? index
            : amf::no_index;
    return out.valid();
}

bool pipeElement(amf::amf_array& array, uint32_t at, amf::amf_object& out) {
    array.get_reference(at, out);
    out.index = pipeEntryOf<amf::object_entry>(*array.runtime, out);
    return out.valid();
}

std::string pipeText(amf::amf_object& object, const char* name) {
    amf::amf_string probe(object.runtime, false);
    object.get_reference(name, probe);
    if (pipeEntryOf<amf::string_entry>(*object.runtime, probe) == amf::no_index)
        return std::string();
    std::string text;
    object.get_string(name, text);
    return text;
}

int64_t pipeInteger(amf::amf_object& object, const char* name) {
    const int32_t small = object.get_int(name, -1);
    if (small >= 0)
        return small;
    return object.get_number(name, -1);
}

int64_t pipeDecimal(const std::string& text, int64_t fallback) {
    if (text.empty())
        return fallback;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return fallback;
    return value;
}

int32_t pipePieceType(const std::string& name) {
    if (name == "TN")
        return 0;
    if (name == "PN")
        return 1;
    return -1;
}

// The piece type and id of a request or response element; false when either is unusable.
bool pipePiece(amf::amf_object& item, int32_t& type, int64_t& key) {
    type = pipePieceType(pipeText(item, "type"));
    key = pipeDecimal(pipeText(item, "key"), -1);
    return type >= 0 && key >= 0;
}

void readRangeLists(amf::amf_object& pipe, PipeMessage& out) {
    amf::amf_array lists[2] = {amf::amf_array(pipe.runtime, false), amf::amf_array(pipe.runtime, false)};
    out.hasRanges[0] = pipeArray(pipe, "TNList", lists[0]);
    out.hasRanges[1] = pipeArray(pipe, "PNList", lists[1]);
    for (int type = 0; type < 2; ++type)
        if (out.hasRanges[type] && lists[type].size() > PipeMessage::kMaxListItems)
            out.oversizedRanges = true;
    if (out.oversizedRanges)
        return;
    for (int type = 0; type < 2; ++type) {
        if (!out.hasRanges[type])
            continue;
        const uint32_t count = lists[type].size();
        for (uint32_t i = 0; i < count; ++i) {
            amf::amf_object item(pipe.runtime, false);
            if (!pipeElement(lists[type], i, item))
                continue;
            const int64_t start = pipeInteger(item, "start");
            const int64_t end = pipeInteger(item, "end");
            if (start < 0 || end < start || end - start >= INT32_MAX)
                continue;
            base::MessageRange range;
            range.pieceType = type;
            range.firstPieceId = start;
            range.pieceCount = static_cast<int32_t>(end - start + 1);
            out.ranges[type].push_back(range);
        }
    }
}

void readItemLists(amf::amf_object& pipe, PipeMessage& out) {
    amf::amf_array requests(pipe.runtime, false), responses(pipe.runtime, false), peers(pipe.runtime, false);
    out.hasRequests = pipeArray(pipe, "requetData", requests);
    out.hasResponses = pipeArray(pipe, "sendData", responses);
    const bool hasPeers = pipeArray(pipe, "peerListArr", peers);
    if ((out.hasRequests && requests.size() > PipeMessage::kMaxListItems) ||
        (out.hasResponses && responses.size() > PipeMessage::kMaxListItems) ||
        (hasPeers && peers.size() > PipeMessage::kMaxListItems)) {
        out.oversizedItems = true;
        return;
    }
    for (uint32_t i = 0; out.hasResponses && i < responses.size(); ++i) {
        amf::amf_object item(pipe.runtime, false);
        base::MessageResponse response;
        if (!pipeElement(responses, i, item) || !pipePiece(item, response.pieceType, response.pieceId))
            continue;
        amf::amf_byte_array data(pipe.runtime, false);
        if (pipeBytes(item, "data", data) && data.size() > 0)
            response.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
        out.responses.push_back(std::move(response));
    }
    for (uint32_t i = 0; out.hasRequests && i < requests.size(); ++i) {
        amf::amf_object item(pipe.runtime, false);
        base::MessageRequest request;
        if (!pipeElement(requests, i, item) || !pipePiece(item, request.pieceType, request.pieceId))
            continue;
        request.kind = 0;
        request.segmentId = -1;
        request.checksum = static_cast<uint32_t>(pipeDecimal(pipeText(item, "checksum"), 0));
        out.requests.push_back(request);
    }
    for (uint32_t i = 0; hasPeers && i < peers.size(); ++i) {
        amf::amf_string probe(pipe.runtime, false);
        peers.get_reference(i, probe);
        if (pipeEntryOf<amf::string_entry>(*pipe.runtime, probe) == amf::no_index)
            continue;
        std::string id;
        peers.get_string(i, id);
        if (!id.empty())
            out.peerIds.push_back(std::move(id));
    }
}

}  // namespace

bool readPipeMessage(const uint8_t* bytes, size_t length, PipeMessage& out) {
    amf::amf_serialize_runtime runtime;
    amf::amf_object pipe(&runtime, false);
    try {
        amf::amf_reader(bytes, bytes + length).read(pipe);
        if (pipeEntryOf<amf::object_entry>(runtime, pipe) == amf::no_index)
            return false;
        out.clientType = pipeText(pipe, "clientType");
        out.version = pipeText(pipe, "version");
        out.playType = pipeText(pipe, "playType");
        out.birthTime = pipe.get_int("birthTime", 0);
        readRangeLists(pipe, out);
        if (!out.oversizedRanges)
            readItemLists(pipe, out);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace protocol::rtmfp
