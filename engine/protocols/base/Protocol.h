#pragma once
// The protocol and piece type tables shared by every session and channel, and the terminal class of
// a peer's client text.

#include <cstdint>
#include <string>

namespace protocol::base {

enum ProtocolType : int32_t {
    kProtocolReserved = 0,
    kProtocolCdn = 1,
    kProtocolRtmfp = 2,
    kProtocolWebsocket = 3,
    kProtocolWebrtc = 4,
    kProtocolLocalcache = 5,
};

enum PieceType : int32_t { kPieceTn = 0, kPiecePn = 1 };

// Piece ids are kept in bitmaps modulo this many bits.
constexpr int64_t kPieceIdModulo = 80000;

// "cdn", "rtmfp", …; "unknown" outside the table.
const char* protocolName(int32_t type);
// "tn" or "pn"; "unknown" for any other value.
const char* pieceTypeName(int32_t type);

// 0 unknown, 1 pc, 2 tv, 3 box, 4 mp: the class of a peer's client text such as "pc/3.1".
int32_t terminalTypeOf(const std::string& text);

}  // namespace protocol::base
