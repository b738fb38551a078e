#pragma once
// The session handshake in both roles (IHello, RHello, IIKeying, RIKeying, Redirect) in the Flash
// profile, and the stateless 64-byte cookies with which a responder answers an IHello.

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/clock.h"
#include "source/rtmfpstack/sources/crypto.h"

namespace rtmfplib {

class SessionBase;

namespace impl {

class handshake {
  public:
    // Initiator form when the session carries an initiator id, responder form otherwise (`farPeerId`
    // is then the initiator's peer id, the SHA-256 of its certificate).
    explicit handshake(SessionBase& s, const std::vector<uint8_t>& farPeerId = {});
    ~handshake();

    void set_near_id(const std::vector<uint8_t>& id);
    bool on_resolved(const std::vector<stack_address>& addresses);
    ihello_chunk ihello_view() const;
    iikeying_chunk keying_view() const;
    rikeying_chunk rikeying_view() const;
    void first_sent();
    void resent();
    bool on_redirect(const redirect_chunk& r);
    bool on_rhello(const rhello_chunk& r, const stack_address& from);
    bool on_iikeying(const iikeying_chunk& k, const stack_address& from);
    bool on_rikeying(const rikeying_chunk& r);
    const std::vector<uint8_t>& near_nonce() const;
    const std::vector<uint8_t>& far_nonce() const { return far_nonce_; }

    const session_keys& keys() const { return keys_; }
    const deadline& retransmission_deadline() const { return retransmit_; }
    const deadline& life_deadline() const { return life_; }
    const std::vector<uint8_t>& far_peer_id() const { return far_peer_id_; }
    const std::vector<uint8_t>& near_peer_id() const { return near_peer_id_; }
    const std::vector<uint8_t>& certificate() const { return certificate_; }
    const std::vector<stack_address>& candidates() const { return candidates_; }

  private:
    void use_address(uint32_t n);
    bool find_public_key(const std::vector<uint8_t>& options);

    SessionBase& s_;
    std::vector<uint8_t> far_peer_id_;
    std::vector<uint8_t> near_peer_id_;
    std::vector<uint8_t> far_nonce_;
    std::vector<stack_address> candidates_;
    uint32_t candidate_index_ = 0;
    uint8_t epd_type_ = 0;
    std::vector<uint8_t> epd_value_;
    std::vector<uint8_t> cookie_;
    std::vector<uint8_t> certificate_;
    std::vector<uint8_t> initiator_nonce_;
    std::vector<uint8_t> initiator_signature_;
    uint32_t responder_sid_ = 0;
    std::vector<uint8_t> responder_nonce_;
    std::vector<uint8_t> responder_signature_;
    session_keys keys_;
    deadline retransmit_;
    deadline life_;
};

// Re-keys the session in the handshake index once keying was sent: a URL session by its own peer id,
// any other by the far peer id.
void set_hs_tag(SessionBase& s);
// Marks a key that was already taken, so that the session can still be found and closed.
void mark_tag_failed(SessionBase& s);

// Option lists of certificates and nonces: the simple-scheme request is option 0x63 of one byte.
bool has_simple_scheme_option(const std::vector<uint8_t>& options);
bool asks_for_unsupported_options(const std::vector<uint8_t>& options);
std::vector<uint8_t> make_initiator_nonce();
std::vector<uint8_t> make_responder_nonce(bool simpleScheme);

struct cookie_secret {
    uint32_t id;
    uint64_t created_ms;
    uint8_t random[16];
};

// An arena's cookie secrets: one at a time, replaced on the first request after it has aged out.
class cookie_secrets {
  public:
    explicit cookie_secrets(const stack_env& env) : env_(env), base_(env.now()) {}
    const cookie_secret& current();
    const cookie_secret* find(uint32_t id) const;
    uint64_t now_ms() const;
    uint32_t life_ms() const { return env_.settings.handshake_life; }

  private:
    const stack_env& env_;
    steady_time base_;
    std::list<cookie_secret> list_;
};

// The cipher pair for cookies, keyed once per process from the random source.
struct cookie_crypt {
    cookie_crypt();
    Decryption dec;
    Encryption enc;
};

std::vector<uint8_t> make_cookie(cookie_secrets& secrets, cookie_crypt& crypt,
                                 const stack_address& requester);
// True when the cookie was made here for that address and has not expired; `known` tells whether its
// secret was found at all (an unknown secret is dropped without a word).
bool check_cookie(const cookie_secrets& secrets, cookie_crypt& crypt, const std::vector<uint8_t>& cookie,
                  const stack_address& from, bool* known = nullptr);

}  // namespace impl
}  // namespace rtmfplib
