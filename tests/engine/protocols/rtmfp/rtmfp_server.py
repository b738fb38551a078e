#!/usr/bin/python3
"""The RTMFP server role for the engine's peer tests: the reference peer of tests/fixtures/rtmfp
(handshakes, "connect", introductions of one peer to another) plus the peer-list exchange. A client
that called "setMorePeerInfo" is registered; "getPeerList" is answered by calling "setPeerList" back
with the peer ids of the other registered clients. Prints "REGISTERED <id>" and "PEERLIST <n>".

Usage: rtmfp_server.py FIXTURE_DIR [reference peer options]"""

import struct
import sys

sys.path.insert(0, sys.argv.pop(1))
import reference_peer as ref  # noqa: E402


def u29(n):
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([0x80 | (n >> 7), n & 0x7F])
    if n < 0x200000:
        return bytes([0x80 | (n >> 14), 0x80 | ((n >> 7) & 0x7F), n & 0x7F])
    return bytes([0x80 | (n >> 22), 0x80 | ((n >> 15) & 0x7F), 0x80 | ((n >> 8) & 0x7F), n & 0xFF])


def amf3_text(s):
    b = s.encode()
    return u29((len(b) << 1) | 1) + b


def amf3(value):
    if isinstance(value, bool):
        return b"\x03" if value else b"\x02"
    if isinstance(value, int):
        return b"\x04" + u29(value & 0x1FFFFFFF)
    if isinstance(value, str):
        return b"\x06" + amf3_text(value)
    if isinstance(value, list):
        return b"\x09" + u29((len(value) << 1) | 1) + b"\x01" + b"".join(amf3(v) for v in value)
    if isinstance(value, dict):
        out = b"\x0a\x0b\x01"
        for k, v in value.items():
            out += amf3_text(k) + amf3(v)
        return out + b"\x01"
    raise ValueError(value)


class Server(ref.Peer):
    def __init__(self, args):
        super().__init__(args)
        self.registered = []  # sessions in the order they registered

    def on_message(self, s, flow, msg):
        if msg[:1] == b"\x11":
            r = ref.Reader(msg[6:])
            try:
                name = ref.amf0_read(r)
            except ValueError:
                name = None
            if name == "setMorePeerInfo":
                if s not in self.registered:
                    self.registered.append(s)
                print("REGISTERED", s.peer_id.hex(), flush=True)
                return
            if name == "getPeerList":
                others = [{"peerid": o.peer_id.hex()} for o in self.registered if o is not s]
                reply = (b"\x11" + bytes(4) + b"\x00" + ref.amf0_string("setPeerList") + ref.amf0_number(0) +
                         b"\x05" + b"\x11" + amf3({"status": 0, "peerlist": others}))
                self.write_message(s, reply, flow)
                print("PEERLIST", len(others), flush=True)
                return
        super().on_message(s, flow, msg)


if __name__ == "__main__":
    ap = ref.arguments()
    ap.set_defaults(rounds=400000, seconds=60.0, message="")
    sys.exit(Server(ap.parse_args()).run())
