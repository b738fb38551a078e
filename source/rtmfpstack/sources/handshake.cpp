/*
 * Runs both ends of the session handshake and makes the cookies that precede it. An initiator
 * waits for addresses (URL sessions only), sends its hello, and moves through on_rhello to
 * S_KEYING_SENT; on_rikeying then derives the keys. A responder does its key work in one step,
 * on_iikeying. The state lives in the shared SessionBase, and the initiator's handlers return
 * false in a state they do not expect. make_cookie keeps nothing about the requester: address and
 * time travel encrypted inside the cookie, and check_cookie reads them back.
 */
#include "source/rtmfpstack/sources/handshake.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "source/rtmfpstack/sources/identity.h"
#include "source/rtmfpstack/sources/session.h"

namespace rtmfplib::impl {

namespace {

constexpr uint8_t signature_byte = 0x58;

// Calls `fn(type, value)` for every option of an option list; zero-length markers are skipped.
template <typename Fn>
void for_each_option(const std::vector<uint8_t>& list, Fn fn) {
    parse::byte_reader r(list.data(), static_cast<uint32_t>(list.size()));
    while (r.left()) {
        uint32_t len = r.read_bit7var();
        if (len == 0)
            continue;
        // A length that runs past the list ends the walk with an exception, so callers can see it
        // after earlier options have already been handled.
        if (len > r.left())
            throw parser::data_error();
        parse::byte_reader opt = r.sub_reader(len);
        // The outer reader moves on before the callback runs, so a callback may leave part of its
        // value unread without upsetting the next option.
        r.skip(len);
        uint32_t type = opt.read_bit7var();
        fn(type, opt);
    }
}

void append_option(std::vector<uint8_t>& out, uint32_t type, std::initializer_list<uint8_t> value,
                   const uint8_t* extra = nullptr, uint32_t extraLen = 0) {
    // Large enough for the biggest option built here, 64 random bytes with their length and type
    // in front. The length counts type and value: type 0x1d with value 02 becomes 02 1D 02.
    uint8_t buf[160];
    generate::byte_writer w(buf, sizeof buf);
    std::vector<uint8_t> v(value);
    if (extra)
        v.insert(v.end(), extra, extra + extraLen);
    w.write_option(type, v.data(), static_cast<uint32_t>(v.size()));
    out.insert(out.end(), buf, buf + w.written());
}

}  // namespace

bool has_simple_scheme_option(const std::vector<uint8_t>& options) {
    bool found = false;
    for_each_option(options, [&](uint32_t type, parse::byte_reader& v) {
        // The one-byte size is what counts; the byte itself is not looked at.
        if (type == 0x63 && v.left() == 1)
            found = true;
    });
    return found;
}

// Whether the far end's nonce asks this end to send HMACs (0x1a) or session sequence numbers (0x1e), or
// says that it sends them itself (flags 0x01 and 0x04 of RFC 7425); this stack does neither, so such a
// session could carry nothing. An offer to send them on request (0x02) asks nothing.
bool asks_for_unsupported_options(const std::vector<uint8_t>& options) {
    bool asks = false;
    for_each_option(options, [&](uint32_t type, parse::byte_reader& v) {
        if ((type == 0x1a || type == 0x1e) && v.left() && (v.read_u8() & 0x05))
            asks = true;
    });
    return asks;
}

std::vector<uint8_t> make_initiator_nonce() {
    std::vector<uint8_t> n;
    uint8_t random[64];
    random_bytes(random, 64);
    // Names the group without a key. find_public_key passes over it, since it wants at least one
    // key byte after the group.
    append_option(n, 0x1d, {0x02});
    append_option(n, 0x0e, {}, random, 64);
    append_option(n, 0x1a, {0x02, 0x0a});
    append_option(n, 0x1e, {0x02});
    return n;
}

std::vector<uint8_t> make_responder_nonce(bool simpleScheme) {
    std::vector<uint8_t> n;
    uint8_t random[64];
    random_bytes(random, 64);
    // Zero flags neither ask for nor offer anything, so asks_for_unsupported_options would accept
    // this nonce.
    append_option(n, 0x1a, {0x00, 0x00});
    append_option(n, 0x1e, {0x00});
    append_option(n, 0x0e, {}, random, 64);
    if (simpleScheme)
        append_option(n, 0x63, {0x01});
    return n;
}

handshake::handshake(SessionBase& s, const std::vector<uint8_t>& farPeerId)
    : s_(s), retransmit_(s.env.now()), life_(s.env.now()) {
    const auto now = s.env.now();
    if (s.initiator) {
        s.hs_tag.resize(16);
        random_bytes(s.hs_tag.data(), 16);
        if (s.by_url) {
            epd_type_ = 0x0a;
            epd_value_.assign(s.far_identity.begin(), s.far_identity.end());
            // One trailing zero byte is dropped, so a URL stored with its terminator is sent
            // without it.
            if (!epd_value_.empty() && epd_value_.back() == 0)
                epd_value_.pop_back();
            // The handshake life is set in on_resolved, so that time spent resolving the name does
            // not count against it.
            s.state = SessionBase::S_RESOLVING;
        } else {
            epd_type_ = 0x0f;
            epd_value_ = s.far_identity;
            life_.set_ms(now, s.env.settings.handshake_life);
            candidates_.push_back(s.far_address);
            candidate_index_ = 1;
            s.state = SessionBase::S_IHELLO_SENT;
        }
        LOG(INFO) << "Initiator handshake for session " << s.sid << " has been created";
    } else {
        retransmit_.set_ms(now, s.env.settings.handshake_life);
        life_.set_ms(now, s.env.settings.handshake_life);
        far_peer_id_ = farPeerId;
        s.hs_tag = farPeerId;
        LOG(INFO) << "Responder handshake for session " << s.sid << " has been created";
    }
}

handshake::~handshake() {
    LOG(INFO) << "Handshake for session " << s_.sid << " has been released";
}

// A peer session needs this id before on_rhello, which compares it with the id of the session's
// own certificate. An id of the wrong size leaves the previous one in place.
void handshake::set_near_id(const std::vector<uint8_t>& id) {
    if (id.size() != 32) {
        LOG(WARNING) << "Wrong near id size: " << id.size();
        return;
    }
    near_peer_id_ = id;
}

// Candidates are numbered from 1; 0 or a number past the end leaves the far address as it is.
void handshake::use_address(uint32_t n) {
    if (n == 0 || candidates_.size() < n)
        return;
    s_.far_address = candidates_[n - 1];
    VLOG(4) << "Session " << s_.sid << " update addr to " << n << "(" << stack_address_string(s_.far_address)
            << ")";
}

bool handshake::on_resolved(const std::vector<stack_address>& addresses) {
    if (s_.state != SessionBase::S_RESOLVING)
        return false;
    // A URL without a usable port cannot be reached: the session fails instead of stopping the stack.
    if (s_.port == 0 || addresses.empty()) {
        s_.state = SessionBase::S_FAILED;
        return false;
    }
    candidates_ = addresses;
    for (auto& a : candidates_)
        a.port = s_.port;
    // The last address is tried first and resent counts down from there.
    candidate_index_ = static_cast<uint32_t>(candidates_.size());
    use_address(candidate_index_);
    life_.set_ms(s_.env.now(), s_.env.settings.handshake_life);
    s_.state = SessionBase::S_IHELLO_SENT;
    return true;
}

ihello_chunk handshake::ihello_view() const {
    LOG_IF(FATAL, s_.state.load() != SessionBase::S_IHELLO_SENT)
        << "Assert failed: p_base->state.load() == SessionBase::S_IHELLO_SENT";
    ihello_chunk c;
    c.epd_type = epd_type_;
    c.epd_value = epd_value_;
    c.tag = s_.hs_tag;
    return c;
}

iikeying_chunk handshake::keying_view() const {
    iikeying_chunk k;
    k.session_id = s_.sid;
    k.cookie = cookie_;
    k.certificate = certificate_;
    k.nonce = initiator_nonce_;
    k.signature = initiator_signature_;
    return k;
}

// on_iikeying does not change the state on success, so its caller has to move the session to
// S_OPENLINGER before asking for this view; in another state the process stops.
rikeying_chunk handshake::rikeying_view() const {
    LOG_IF(FATAL, s_.state.load() != SessionBase::S_OPENLINGER)
        << "Assert failed: p_base->state.load() == SessionBase::S_OPENLINGER";
    rikeying_chunk r;
    r.session_id = responder_sid_;
    r.nonce = responder_nonce_;
    r.signature = responder_signature_;
    return r;
}

void handshake::first_sent() {
    retransmit_.set_ms(s_.env.now(), s_.env.settings.first_retransmission);
}

// While the hello is unanswered, each resend goes to the next lower candidate at the same
// interval, and the interval doubles once per full round. With three candidates and 1000 ms the
// order is 3, then 2 and 1 at 1000 ms, then 3 again at 2000 ms. In later states there is one
// address, and each resend doubles the interval.
void handshake::resent() {
    const auto now = s_.env.now();
    const auto interval = std::chrono::nanoseconds(retransmit_.interval_ns());
    if (s_.state == SessionBase::S_IHELLO_SENT) {
        if (candidate_index_ > 1) {
            --candidate_index_;
            retransmit_.set(now, interval);
            use_address(candidate_index_);
            return;
        }
        candidate_index_ = static_cast<uint32_t>(candidates_.size());
        use_address(candidate_index_);
    }
    retransmit_.set(now, interval * 2);
}

bool handshake::on_redirect(const redirect_chunk& r) {
    if (s_.state != SessionBase::S_IHELLO_SENT || r.addresses.empty())
        return false;
    // Only the last address is compared, as it is the one tried next; a repeated redirect is thus
    // dropped. Older candidates stay in the list because on_rhello accepts answers from them too.
    const auto& last = r.addresses.back();
    for (const auto& c : candidates_)
        if (c.same_endpoint(last))
            return false;
    VLOG(4) << "Session " << s_.sid << " has redirect chunk";
    candidates_.insert(candidates_.end(), r.addresses.begin(), r.addresses.end());
    candidate_index_ = static_cast<uint32_t>(candidates_.size());
    use_address(candidate_index_);
    return true;
}

// The option value is a group byte followed by the far public key. Besides reporting success, this
// leaves the shared secret in s_.dh, where derive_keys and on_rikeying use it.
bool handshake::find_public_key(const std::vector<uint8_t>& options) {
    bool found = false;
    for_each_option(options, [&](uint32_t type, parse::byte_reader& v) {
        if ((type != 0x0d && type != 0x1d) || v.left() < 2)
            return;
        uint8_t group = v.read_u8();
        if (group != s_.dh.group()) {
            LOG(ERROR) << "DH type " << int(group)
                       << " is not match with the initied type: " << s_.dh.group();
            return;
        }
        if (s_.dh.compute_secret(v.cursor(), v.left()))
            found = true;
    });
    return found;
}

bool handshake::on_rhello(const rhello_chunk& r, const stack_address& from) {
    if (s_.state != SessionBase::S_IHELLO_SENT)
        return false;
    far_peer_id_ = peer_id_of(r.certificate);
    if (!s_.by_url && far_peer_id_ != s_.far_identity) {
        LOG(INFO) << "Unmatch peerid with which attemping to connect, omit it";
        return false;
    }
    // An answer may come from a candidate tried earlier, not just from the current one; its source
    // then becomes the far address.
    bool known = std::any_of(candidates_.begin(), candidates_.end(),
                             [&](const stack_address& c) { return c.same_endpoint(from); });
    if (!known) {
        LOG(INFO) << "RHello from unknown peer address, omit it " << stack_address_string(from);
        return false;
    }
    s_.far_address = from;
    // The result is ignored on purpose: a certificate may carry no key, and on_rikeying then looks
    // for one in the nonce.
    find_public_key(r.certificate);
    cookie_ = r.cookie;
    certificate_ = make_certificate(s_.dh.public_key());
    auto own = peer_id_of(certificate_);
    if (s_.by_url) {
        near_peer_id_ = own;
    } else if (own != near_peer_id_) {
        LOG(ERROR) << "Wrong local certificate lead to another peerid ";
        s_.state = SessionBase::S_FAILED;
        return false;
    }
    initiator_nonce_ = make_initiator_nonce();
    initiator_signature_ = {signature_byte};
    s_.state = SessionBase::S_KEYING_SENT;
    return true;
}

bool handshake::on_iikeying(const iikeying_chunk& k, const stack_address& from) {
    LOG_IF(FATAL, s_.state != SessionBase::S_UNKNOWN)
        << "Assert failed: p_base->state == SessionBase::S_UNKNOWN";
    // The certificate is searched first, and the nonce only when it gives no usable key.
    bool have = find_public_key(k.certificate);
    if (!have)
        have = find_public_key(k.nonce);
    if (!have) {
        LOG(ERROR) << "Could not find dh pub number from far end, quit";
        s_.state = SessionBase::S_FAILED;
        return false;
    }
    if (asks_for_unsupported_options(k.nonce)) {
        LOG(WARNING)
            << "The far end asks for HMACs or session sequence numbers, which this end does not send";
        s_.state = SessionBase::S_FAILED;
        return false;
    }
    keys_.scheme = has_simple_scheme_option(k.nonce) ? 1 : 0;
    // The nonce has to be complete, scheme option included, before derive_keys, because its bytes
    // enter the keys and rikeying_view sends those same bytes.
    responder_nonce_ = make_responder_nonce(keys_.scheme == 1);
    responder_signature_ = {signature_byte};
    far_nonce_ = k.nonce;
    s_.dh.derive_keys(far_nonce_, responder_nonce_, keys_);
    responder_sid_ = s_.sid;
    LOG(INFO) << "Responder handshake success for session " << s_.sid;
    s_.far_address = from;
    s_.far_sid = k.session_id;
    return true;
}

bool handshake::on_rikeying(const rikeying_chunk& r) {
    if (s_.state != SessionBase::S_KEYING_SENT)
        return false;
    s_.far_sid = r.session_id;
    // The secret is already there when the rhello certificate held a key. If neither place has
    // one, the state stays S_KEYING_SENT.
    if (s_.dh.secret().empty() && !find_public_key(r.nonce)) {
        LOG(ERROR) << "Could not find dh pub number from far end, quit";
        return false;
    }
    if (asks_for_unsupported_options(r.nonce)) {
        LOG(WARNING)
            << "The far end asks for HMACs or session sequence numbers, which this end does not send";
        s_.state = SessionBase::S_FAILED;
        return false;
    }
    keys_.scheme = has_simple_scheme_option(r.nonce) ? 1 : 0;
    far_nonce_ = r.nonce;
    s_.dh.derive_keys(far_nonce_, initiator_nonce_, keys_);
    LOG(INFO) << "Initiator handshake success for session " << s_.sid;
    return true;
}

const std::vector<uint8_t>& handshake::near_nonce() const {
    return s_.initiator ? initiator_nonce_ : responder_nonce_;
}

// A URL session is tagged with its own peer id, a peer session or responder with the far one. The
// ids are read from the handshake object, so this has to run before that object is released.
void set_hs_tag(SessionBase& s) {
    LOG_IF(FATAL, !(s.state.load() >= SessionBase::S_KEYING_SENT && s.p_hs != nullptr))
        << "Assert failed: state.load() >= S_KEYING_SENT && p_hs != nullptr";
    s.hs_tag = s.by_url ? s.p_hs->near_peer_id() : s.p_hs->far_peer_id();
}

void mark_tag_failed(SessionBase& s) {
    // The prefix is six bytes with its zero, so a 32-byte tag grows to 38 and no longer equals the
    // peer id.
    static const uint8_t prefix[6] = {'F', 'A', 'I', 'L', '_', 0};
    s.hs_tag.insert(s.hs_tag.begin(), prefix, prefix + 6);
}

const cookie_secret& cookie_secrets::current() {
    uint64_t now = now_ms();
    // Computed before expired secrets are dropped, so numbering goes on when the list empties:
    // after id 4 comes 5, and an old cookie cannot select a new secret.
    uint32_t next = list_.empty() ? 0 : list_.back().id + 1;
    while (!list_.empty() && list_.front().created_ms + env_.settings.handshake_life < now)
        list_.pop_front();
    if (list_.empty()) {
        cookie_secret s{next, now, {}};
        random_bytes(s.random, 16);
        list_.push_back(s);
    }
    return list_.back();
}

const cookie_secret* cookie_secrets::find(uint32_t id) const {
    if (list_.empty() || id < list_.front().id || id > list_.back().id)
        return nullptr;
    for (const auto& s : list_)
        if (s.id == id)
            return &s;
    return nullptr;
}

uint64_t cookie_secrets::now_ms() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(env_.now() - base_).count());
}

cookie_crypt::cookie_crypt() {
    // Made once per process and shared, so a cookie enciphered by one cookie_crypt can be
    // deciphered by another.
    static const std::vector<uint8_t> key = [] {
        std::vector<uint8_t> k(32);
        random_bytes(k.data(), 32);
        return k;
    }();
    session_keys keys;
    std::memcpy(keys.encrypt_key, key.data(), 32);
    std::memcpy(keys.decrypt_key, key.data(), 32);
    dec.init(keys);
    enc.init(keys);
}

namespace {

// Adds the 23 little-endian words in bytes 16 to 61, modulo 65536. The sum itself is stored in
// bytes 62 and 63, outside that range.
uint16_t cookie_sum(const uint8_t* c) {
    uint16_t sum = 0;
    for (int i = 16; i < 62; i += 2)
        sum = static_cast<uint16_t>(sum + (c[i] | c[i + 1] << 8));
    return sum;
}

}  // namespace

// Layout of the 64 bytes: 0-3 scrambled secret id, 4-21 random, 22-53 address, 54-61 time, 62-63
// sum. Bytes 16 to 63 are encrypted.
std::vector<uint8_t> make_cookie(cookie_secrets& secrets, cookie_crypt& crypt,
                                 const stack_address& requester) {
    VLOG(4) << "Incoming Hello packet from " << stack_address_string(requester);
    const cookie_secret& s = secrets.current();
    std::vector<uint8_t> c(64, 0);
    // Six of these bytes fall into the first encrypted block, so cookies for one address differ
    // even though they share key and IV.
    random_bytes(c.data() + 4, 18);
    std::memcpy(c.data() + 22, &requester, 32);
    // This is the secret's creation time, not the current one, so cookies made from one secret
    // expire together.
    for (int i = 0; i < 8; ++i)
        c[54 + i] = static_cast<uint8_t>(s.created_ms >> (8 * i));
    uint16_t sum = cookie_sum(c.data());
    c[62] = static_cast<uint8_t>(sum);
    c[63] = static_cast<uint8_t>(sum >> 8);
    uint8_t iv[16];
    // Works on a copy, since encrypt takes a writable IV and later cookies need the secret
    // unchanged.
    std::memcpy(iv, s.random, 16);
    crypt.enc.encrypt(c.data() + 16, 48, iv, c.data() + 16);
    // The id stays outside the encrypted part because check_cookie needs it to find the IV. It
    // comes after the random fill, whose bytes take part in the scrambling.
    scramble_session_id(s.id, c.data());
    return c;
}

bool check_cookie(const cookie_secrets& secrets, cookie_crypt& crypt, const std::vector<uint8_t>& cookie,
                  const stack_address& from, bool* known) {
    const cookie_secret* s = secrets.find(
        unscramble_session_id(cookie.data(), static_cast<uint32_t>(std::min<size_t>(cookie.size(), 12))));
    // Set before the remaining checks, so a caller can tell a cookie with an unknown secret from
    // one that is known but malformed, altered, expired or sent from elsewhere.
    if (known)
        *known = s != nullptr;
    if (!s)
        return false;
    if (cookie.size() != 64) {
        LOG(WARNING) << "Wrong cookie size: " << cookie.size();
        return false;
    }
    uint64_t now = secrets.now_ms();
    uint8_t plain[64];
    std::memcpy(plain, cookie.data(), 64);
    uint8_t iv[16];
    std::memcpy(iv, s->random, 16);
    crypt.dec.decrypt(cookie.data() + 16, 48, iv, plain + 16);
    if (cookie_sum(plain) != static_cast<uint16_t>(plain[62] | plain[63] << 8)) {
        LOG(WARNING) << "Cookie crc fail";
        return false;
    }
    stack_address stored;
    // Copies the same 32 bytes that make_cookie stored; both sizes have to change together with
    // the layout.
    std::memcpy(&stored, plain + 22, 32);
    if (!stored.same_endpoint(from)) {
        LOG(WARNING) << "Cookie indicate another address";
        return false;
    }
    uint64_t created = 0;
    for (int i = 0; i < 8; ++i)
        created |= uint64_t(plain[54 + i]) << (8 * i);
    if (created + secrets.life_ms() < now) {
        LOG(INFO) << "Cookie is expired";
        return false;
    }
    return true;
}

}  // namespace rtmfplib::impl
