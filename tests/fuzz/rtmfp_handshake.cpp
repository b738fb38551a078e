// The handshake chunks a far end sends before a session exists, read and handed to both roles as the
// stack does: RHello, Redirect and RIKeying to an initiator that has sent its IHello to a server URL,
// IHello and IIKeying to a responder, which checks the cookie and answers a good keying with a
// session of its own. Option lists of certificates and nonces, their Diffie-Hellman keys and the
// session keys derived from them are all reached from these bytes.
// Input: RTMFP chunks (type, 16-bit length, body) as they follow one another in packets; all come
// from the address the initiator's IHello went to.

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/crypto.h"
#include "source/rtmfpstack/sources/handshake.h"
#include "source/rtmfpstack/sources/identity.h"
#include "source/rtmfpstack/sources/packet.h"
#include "source/rtmfpstack/sources/session.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/QuietStackLog.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;

namespace {

// The stack's own key pair, made once as the stack makes it at start.
const dh_context& identity() {
    static const auto* const context = [] {
        auto* made = new dh_context();
        made->init(dh_group2_prime, 2);
        return made;
    }();
    return *context;
}

void respond(const stack_env& env, cookie_secrets& secrets, cookie_crypt& crypt, const iikeying_chunk& keying,
             const stack_address& from) {
    check_cookie(secrets, crypt, keying.cookie, from);
    session_options o;
    o.peer_id = peer_id_of(keying.certificate);
    SessionBase responder(env, o);
    responder.dh.generate(dh_group2_prime, &identity());
    responder.p_hs = std::make_unique<handshake>(responder, o.peer_id);
    if (responder.p_hs->on_iikeying(keying, from)) {
        fuzz::require(responder.p_hs->keys().scheme <= 1, "the key scheme is one of two");
        responder.open();
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(rtmfp_handshake) {
    stack_env env;
    const stack_address server = stack_address::ipv4(0x7f000001, 1935);
    session_options o;
    o.sid = 2;
    o.by_url = true;
    o.url = "rtmfp://127.0.0.1:1935/app";
    o.host_name = "127.0.0.1";
    o.port = 1935;
    SessionBase initiator(env, o);
    initiator.dh.generate(dh_group2_prime, &identity());
    initiator.p_hs = std::make_unique<handshake>(initiator);
    initiator.p_hs->on_resolved({server});
    cookie_secrets secrets(env);
    cookie_crypt crypt;
    secrets.current();

    parse::byte_reader reader(data, static_cast<uint32_t>(size));
    for (;;) {
        uint8_t type = 0;
        uint16_t length = 0;
        auto body = parse::chunk_reader::next(reader, type, length);
        if (type == 0)
            break;
        try {
            switch (type) {
                case chunk_type::rhello: {
                    rhello_chunk c;
                    parse::read_rhello(body, c);
                    if (initiator.p_hs->on_rhello(c, initiator.far_address))
                        fuzz::require(initiator.p_hs->keying_view().cookie == c.cookie,
                                      "the keying carries the cookie it was given");
                    break;
                }
                case chunk_type::redirect: {
                    redirect_chunk c;
                    parse::read_redirect(body, c);
                    initiator.p_hs->on_redirect(c);
                    break;
                }
                case chunk_type::rikeying: {
                    rikeying_chunk c;
                    parse::read_rikeying(body, c);
                    if (initiator.state == SessionBase::S_KEYING_SENT && initiator.p_hs->on_rikeying(c))
                        initiator.open();
                    break;
                }
                case chunk_type::ihello: {
                    ihello_chunk c;
                    parse::read_ihello(body, c);
                    const auto cookie = make_cookie(secrets, crypt, server);
                    fuzz::require(check_cookie(secrets, crypt, cookie, server), "our own cookie is good");
                    break;
                }
                case chunk_type::iikeying: {
                    iikeying_chunk c;
                    parse::read_iikeying(body, c);
                    respond(env, secrets, crypt, c, server);
                    break;
                }
                default:
                    break;
            }
        } catch (const std::exception&) {
            // The stack drops what does not read, as it drops the rest of the packet.
        }
        if (initiator.is_open())
            break;
    }
    return 0;
}
