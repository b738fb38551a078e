/*
 * Turns the AMF3 bytes of one pipe message into a plain PipeMessage. readPipeMessage decodes the
 * root object, copies its simple members, then passes the object to readRangeLists and, unless a
 * range list was too long, to readItemLists. Both check list lengths before they read an element,
 * and report a list that is too long through a flag in the result, not through a false return. An
 * unusable element is skipped and the rest of its list is still read.
 */
#include "engine/protocols/rtmfp/RtmfpPipeMessage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>

#include "engine/protocols/rtmfp/RtmfpAmfMembers.h"

namespace protocol::rtmfp {

namespace amf = rtmfplib::amf;

namespace {

// The whole text has to be one number: "12" gives 12, while "12a", empty text or an overflow gives
// the fallback. A minus sign is accepted, so callers check the range themselves.
int64_t pipeDecimal(const std::string& text, int64_t fallback) {
    if (text.empty())
        return fallback;
    // strtoll sets errno only on failure, so a value left by an earlier call would make a good
    // number look like an overflow.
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
    type = pipePieceType(amfMemberText(item, "type"));
    key = pipeDecimal(amfMemberText(item, "key"), -1);
    // Text that is no number became -1 above and fails the same test as a negative key.
    return type >= 0 && key >= 0;
}

void readRangeLists(amf::amf_object& pipe, PipeMessage& out) {
    // The index is the piece type, as in pipePieceType: 0 for TN, 1 for PN.
    amf::amf_array lists[2] = {amf::amf_array(pipe.runtime, false), amf::amf_array(pipe.runtime, false)};
    out.hasRanges[0] = amfMemberArray(pipe, "TNList", lists[0]);
    out.hasRanges[1] = amfMemberArray(pipe, "PNList", lists[1]);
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
            if (!amfArrayObject(lists[type], i, item))
                continue;
            const int64_t start = amfMemberInteger(item, "start");
            const int64_t end = amfMemberInteger(item, "end");
            // Bounds are inclusive, so 10 to 12 is 3 pieces. The last test keeps the count within
            // int32_t, and with start not negative the subtraction cannot overflow.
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
    // Session::sendPipe writes this same spelling; changing it on one side alone would lose the
    // requests.
    out.hasRequests = amfMemberArray(pipe, "requetData", requests);
    out.hasResponses = amfMemberArray(pipe, "sendData", responses);
    const bool hasPeers = amfMemberArray(pipe, "peerListArr", peers);
    if ((out.hasRequests && requests.size() > PipeMessage::kMaxListItems) ||
        (out.hasResponses && responses.size() > PipeMessage::kMaxListItems) ||
        (hasPeers && peers.size() > PipeMessage::kMaxListItems)) {
        out.oversizedItems = true;
        return;
    }
    for (uint32_t i = 0; out.hasResponses && i < responses.size(); ++i) {
        amf::amf_object item(pipe.runtime, false);
        base::MessageResponse response;
        if (!amfArrayObject(responses, i, item) || !pipePiece(item, response.pieceType, response.pieceId))
            continue;
        amf::amf_byte_array data(pipe.runtime, false);
        // An answer without bytes is kept with empty data, since Session::takeItems still has to
        // match it against what was asked.
        if (amfMemberBytes(item, "data", data) && data.size() > 0)
            response.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
        out.responses.push_back(std::move(response));
    }
    for (uint32_t i = 0; out.hasRequests && i < requests.size(); ++i) {
        amf::amf_object item(pipe.runtime, false);
        base::MessageRequest request;
        if (!amfArrayObject(requests, i, item) || !pipePiece(item, request.pieceType, request.pieceId))
            continue;
        request.kind = 0;
        request.segmentId = -1;
        request.checksum = static_cast<uint32_t>(pipeDecimal(amfMemberText(item, "checksum"), 0));
        out.requests.push_back(request);
    }
    for (uint32_t i = 0; hasPeers && i < peers.size(); ++i) {
        amf::amf_string probe(pipe.runtime, false);
        peers.get_reference(i, probe);
        // Tests the kind of the element first, so that one which is not a string is skipped before
        // its text is read.
        if (amfEntryOf<amf::string_entry>(*pipe.runtime, probe) == amf::no_index)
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
    // Covers the two list readers as well as the decoding.
    try {
        amf::amf_reader(bytes, bytes + length).read(pipe);
        if (amfEntryOf<amf::object_entry>(runtime, pipe) == amf::no_index)
            return false;
        out.clientType = amfMemberText(pipe, "clientType");
        out.version = amfMemberText(pipe, "version");
        out.playType = amfMemberText(pipe, "playType");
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
