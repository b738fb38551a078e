/*
 * Turns protocol and piece type numbers into names for display, and sorts a peer's client text
 * into a terminal class.
 */
#include "engine/protocols/base/Protocol.h"

#include <strings.h>

namespace protocol::base {

const char* protocolName(int32_t type) {
    static const char* const names[] = {"reserved", "cdn", "rtmfp", "websocket", "webrtc", "localcache"};
    // The bound comes from the table itself, so a new name needs no other change here; 6 or -1
    // gives "unknown".
    if (type < 0 || type >= static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
        return "unknown";
    return names[type];
}

const char* pieceTypeName(int32_t type) {
    switch (type) {
        case kPieceTn:
            return "tn";
        case kPiecePn:
            return "pn";
        default:
            return "unknown";
    }
}

int32_t terminalTypeOf(const std::string& text) {
    // "pc/3.1" is cut to "pc"; without a slash the whole text is kept.
    const std::string head = text.substr(0, text.find('/'));
    const char* word = head.c_str();
    if (strcasecmp(word, "un") == 0 || strcasecmp(word, "pc") == 0)
        return 1;
    // Must come before the first-letter test, where the 't' of "tv" would give 3.
    if (strcasecmp(word, "tv") == 0)
        return 2;
    if (strcasecmp(word, "box") == 0)
        return 3;
    if (strcasecmp(word, "mp") == 0)
        return 4;
    // `head[0]` below needs at least one character.
    if (head.empty())
        return 0;
    switch (head[0]) {
        case 'C':
        case 'T':
        case 'c':
        case 't':
            return 3;
        case 'S':
        case 'X':
        case 's':
        case 'x':
            return 2;
        default:
            return 4;
    }
}

}  // namespace protocol::base
