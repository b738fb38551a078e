/*
 * Drives single sessions, handshakes and cookies by direct calls, with no sockets: a test builds
 * headers or chunks by hand, passes them to the on_ methods and reads back the state, timers and
 * stored values. Where a result depends on time, a manual_clock is hooked into stack_env before
 * the session is built, and the test moves it itself. Packet time stamps count ticks of 4 ms,
 * which is why clock steps and expected tick values differ by that factor. The handshake tests
 * attach a handshake to a SessionBase first, since candidates, chunks and state changes go through
 * p_hs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "source/rtmfpstack/sources/counted_ptr.h"
#include "source/rtmfpstack/sources/handshake.h"
#include "source/rtmfpstack/sources/identity.h"
#include "source/rtmfpstack/sources/session.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;
using namespace std::chrono_literals;

namespace {

// An open initiator session on a manual clock, its keys made from a real exchange.
struct OpenSession {
    // env keeps a pointer to clk, so an OpenSession must stay where it was built. Members are
    // destroyed in reverse order: the session goes first, the clock last.
    manual_clock clk;
    stack_env env;
    std::unique_ptr<SessionBase> s;
    OpenSession() {
        env.clk = &clk;
        session_options o;
        // A nonzero sid makes the session an initiator, as IdsAndInitiatorMark checks.
        o.sid = 6;
        o.peer_id.assign(32, 1);
        s = std::make_unique<SessionBase>(env, o);
        s->far_address = stack_address::ipv4(0x7F000001, 1935);
        s->p_hs = std::make_unique<handshake>(*s);
        // The state is set by hand to stand in for the hello exchange, so that open() finds the
        // session where the initiator would be after sending its keying.
        s->state = SessionBase::S_KEYING_SENT;
        s->open();
    }
    impl::session& sess() { return *s->sess; }
};

// Only the echo is set. Without a time stamp of its own, the header gives on_header() nothing to
// echo back, so a test sees the round-trip measurement alone.
packet_header echoOf(uint16_t echo) {
    packet_header h;
    h.tse = 1;
    h.timestamp_echo = echo;
    return h;
}

}  // namespace

TEST(RtmfpSession, IdsAndInitiatorMark) {
    stack_env env;
    session_options answered;
    SessionBase a(env, answered), b(env, answered);
    // A session made without a sid numbers itself with odd values in steps of 2, so these cannot
    // collide with the even ones that initiators get in these tests.
    EXPECT_EQ(a.sid & 1, 1u);
    EXPECT_EQ(b.sid, a.sid + 2);
    EXPECT_FALSE(a.initiator);
    session_options mine;
    mine.sid = 6;
    SessionBase c(env, mine);
    EXPECT_EQ(c.sid, 6u);
    EXPECT_TRUE(c.initiator);
}

TEST(RtmfpSession, RoundTripFromEchoes) {
    OpenSession o;
    auto& s = o.sess();
    // An echo while a time stamp is still due is not measured.
    o.clk.advance(8ms);
    s.on_header(echoOf(1));
    // All ones stands for "no sample yet". Had the echo been measured, tick 2 less tick 1 would
    // have given 4 ms.
    EXPECT_EQ(s.srtt(), 0xFFFFFFFFu);
    // Sending a header with a time stamp is what allows the next echo to be measured.
    s.next_header(true);
    o.clk.advance(396ms);  // 404 ms after the origin: tick 101
    // 101 - 76 = 25 ticks, or 100 ms. A first sample sets SRTT to itself and RTTVAR to half of it;
    // RTO is SRTT + 4 * RTTVAR + 200, here 100 + 200 + 200 = 500.
    s.on_header(echoOf(76));
    EXPECT_EQ(s.srtt(), 100u);
    EXPECT_EQ(s.rttvar(), 50u);
    EXPECT_EQ(s.rto(), 500u);
    // The same echo again gives no sample.
    s.on_header(echoOf(76));
    EXPECT_EQ(s.srtt(), 100u);
    // rtt 20 after SRTT 100, RTTVAR 50: RTTVAR 57, SRTT 90, RTO 518.
    s.on_header(echoOf(96));
    // RTTVAR is (3 * 50 + |100 - 20|) / 4 = 57.5, cut to 57; SRTT is (7 * 100 + 20) / 8 = 90; RTO
    // is 90 + 4 * 57 + 200 = 518. RTTVAR has to be worked out from the old SRTT, before that is
    // replaced.
    EXPECT_EQ(s.rttvar(), 57u);
    EXPECT_EQ(s.srtt(), 90u);
    EXPECT_EQ(s.rto(), 518u);
    // An echo from the future is no sample: measuring waits for the next time stamp sent.
    s.on_header(echoOf(2000));
    EXPECT_EQ(s.srtt(), 90u);
}

TEST(RtmfpSession, RetransmissionTimeoutFollowsTheRoundTrip) {
    OpenSession o;
    o.sess().add_rtt_sample(101);
    o.s->send_flows->reset_timeout();
    // RTO is 501 after a sample of 101. The send side waits 150 ms more, 651; the receive side
    // delays an acknowledgement by half of it, 250 after rounding down.
    EXPECT_EQ(o.s->send_flows->timeout_ms(), 651);
    EXPECT_EQ(o.s->recv_flows->ack_delay_ms(), 250u);
}

TEST(RtmfpSession, FirstSampleOf101GivesRto501) {
    OpenSession o;
    o.sess().add_rtt_sample(101);
    EXPECT_EQ(o.sess().srtt(), 101u);
    // Half of 101 is cut to 50 before it is multiplied: 101 + 4 * 50 + 200 = 501, where 50.5 would
    // have given 503.
    EXPECT_EQ(o.sess().rttvar(), 50u);
    EXPECT_EQ(o.sess().rto(), 501u);
}

TEST(RtmfpSession, CloseTransitions) {
    {
        OpenSession o;
        // An ordinary close of an open session waits in S_CLOSING for the far end's
        // acknowledgement.
        o.s->close(4);
        EXPECT_EQ(o.s->state.load(), SessionBase::S_CLOSING);
        EXPECT_FALSE(o.sess().notified_to_close());  // no acknowledgement while closing
        EXPECT_EQ(o.s->state.load(), SessionBase::S_CLOSING);
    }
    {
        OpenSession o;
        // When the far end closes first, true tells the caller to acknowledge. From then on pings
        // are not answered, and closed() ends the wait.
        EXPECT_TRUE(o.sess().notified_to_close());
        EXPECT_EQ(o.s->state.load(), SessionBase::S_FARCLOSING);
        EXPECT_FALSE(o.sess().on_ping());
        o.sess().closed();
        EXPECT_EQ(o.s->state.load(), SessionBase::S_CLOSED);
    }
    {
        OpenSession o;
        EXPECT_TRUE(o.sess().on_ping());
        // Reason 110, the time-out, skips S_CLOSING: a far end that fell silent would not
        // acknowledge, so the session is closed at once and keeps the reason.
        o.s->close(110);
        EXPECT_EQ(o.s->state.load(), SessionBase::S_CLOSED);
        EXPECT_EQ(o.s->close_reason.load(), 110u);
    }
    stack_env env;
    session_options opt;
    opt.sid = 8;
    SessionBase never(env, opt);
    never.state = SessionBase::S_KEYING_SENT;
    // A session that never opened has nothing to close with the far end, so it ends as S_FAILED
    // and not as S_CLOSED.
    never.close(4);
    EXPECT_EQ(never.state.load(), SessionBase::S_FAILED);
}

TEST(RtmfpSession, HeaderTimestampAndEcho) {
    OpenSession o;
    auto& s = o.sess();
    o.clk.advance(40ms);
    packet_header h = s.next_header(true);
    // Mode 1 marks a packet from the initiator. The clock stands at 40 ms, hence time stamp 10.
    EXPECT_EQ(h.mode, 1);
    EXPECT_TRUE(h.ts);
    EXPECT_EQ(h.timestamp, 10);
    EXPECT_FALSE(h.tse);  // nothing received yet
    // Same 4 ms tick: no time stamp.
    EXPECT_FALSE(s.next_header(true).ts);
    packet_header far;
    far.ts = 1;
    far.timestamp = 500;
    s.on_header(far);
    // The echo includes the time the stamp was held here: 8 ms are 2 ticks, so 500 goes back as
    // 502 and the far end does not count our delay as round trip.
    o.clk.advance(8ms);
    h = s.next_header(true);
    EXPECT_TRUE(h.tse);
    EXPECT_EQ(h.timestamp_echo, 502);
    // The same echo is not repeated.
    EXPECT_FALSE(s.next_header(true).tse);
    // After 128 s without a new time stamp, echoing stops.
    o.clk.advance(129s);
    EXPECT_FALSE(s.next_header(true).tse);
}

TEST(RtmfpHandshake, InitiatorNonceAndCertificateLayout) {
    auto n = make_initiator_nonce();
    // An option is a length byte, which counts the type and the value, then those two. The 76
    // bytes are 3 + 66 + 7, the middle option being length 0x41 (65), a type and 64 bytes that are
    // not compared here.
    ASSERT_EQ(n.size(), 76u);
    EXPECT_EQ(std::vector<uint8_t>(n.begin(), n.begin() + 5),
              (std::vector<uint8_t>{0x02, 0x1d, 0x02, 0x41, 0x0e}));
    EXPECT_EQ(std::vector<uint8_t>(n.end() - 7, n.end()),
              (std::vector<uint8_t>{0x03, 0x1a, 0x02, 0x0a, 0x02, 0x1e, 0x02}));
    EXPECT_FALSE(has_simple_scheme_option(n));
    EXPECT_TRUE(has_simple_scheme_option(make_responder_nonce(true)));
    EXPECT_FALSE(has_simple_scheme_option(make_responder_nonce(false)));
    // The option counts only with a value of exactly one byte; what that byte holds does not
    // matter, as the 0x07 below shows.
    std::vector<uint8_t> twoBytes = {0x03, 0x63, 0x01, 0x01};
    EXPECT_FALSE(has_simple_scheme_option(twoBytes));
    std::vector<uint8_t> oneByte = {0x02, 0x63, 0x07};
    EXPECT_TRUE(has_simple_scheme_option(oneByte));
}

TEST(RtmfpHandshake, CandidatesRotateThenTheIntervalDoubles) {
    manual_clock clk;
    stack_env env;
    env.clk = &clk;
    session_options o;
    o.sid = 2;
    o.by_url = true;
    o.url = "rtmfp://server/app";
    o.host_name = "server";
    o.port = 1935;
    SessionBase s(env, o);
    s.p_hs = std::make_unique<handshake>(s);
    // The resolved addresses carry port 0 and take the port from the options, checked further down
    // as 1935.
    ASSERT_TRUE(s.p_hs->on_resolved(
        {stack_address::ipv4(1, 0), stack_address::ipv4(2, 0), stack_address::ipv4(3, 0)}));
    EXPECT_EQ(s.p_hs->ihello_view().epd_value, std::vector<uint8_t>(o.url.begin(), o.url.end()));
    std::vector<std::pair<uint32_t, int32_t>> seen;  // address, interval ms
    s.p_hs->first_sent();
    // Each pass notes the address and interval in force, then resends. Candidates are taken from
    // the last to the first, and only after all three have had a turn does the interval go from
    // 1500 to 3000 ms.
    for (int i = 0; i < 6; ++i) {
        seen.emplace_back(s.far_address.ipv4_value(), s.p_hs->retransmission_deadline().ms_left(clk.now()));
        s.p_hs->resent();
    }
    std::vector<std::pair<uint32_t, int32_t>> want = {{3, 1500}, {2, 1500}, {1, 1500},
                                                      {3, 3000}, {2, 3000}, {1, 3000}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(s.far_address.port, 1935);

    redirect_chunk same;
    // 3:1935 is already a candidate, so the redirect is refused as a whole although 9:1 is new.
    // The fresh one below is taken, again starting from its last address.
    same.addresses = {stack_address::ipv4(9, 1), stack_address::ipv4(3, 1935)};
    EXPECT_FALSE(s.p_hs->on_redirect(same));
    redirect_chunk fresh;
    fresh.addresses = {stack_address::ipv4(7, 1000), stack_address::ipv4(8, 1000)};
    EXPECT_TRUE(s.p_hs->on_redirect(fresh));
    EXPECT_EQ(s.far_address.ipv4_value(), 8u);

    // An RHello from an address no IHello went to is ignored even with the right tag.
    dh_context server;
    ASSERT_TRUE(server.init(dh_group2_prime, 2));
    ASSERT_TRUE(s.dh.init(dh_group2_prime, 2));
    rhello_chunk rh;
    // With the tag, cookie and certificate all good, the sender's address alone decides between
    // the two calls below.
    rh.tag = s.hs_tag;
    rh.cookie.assign(64, 5);
    rh.certificate = make_certificate(server.public_key());
    EXPECT_FALSE(s.p_hs->on_rhello(rh, stack_address::ipv4(99, 1935)));
    EXPECT_TRUE(s.p_hs->on_rhello(rh, stack_address::ipv4(8, 1000)));
    EXPECT_EQ(s.state.load(), SessionBase::S_KEYING_SENT);
    EXPECT_EQ(s.p_hs->keying_view().cookie, rh.cookie);
}

TEST(RtmfpHandshake, PortZeroFailsTheSession) {
    stack_env env;
    session_options o;
    o.sid = 2;
    o.by_url = true;
    o.url = "rtmfp://server:x/app";
    o.host_name = "server";
    SessionBase s(env, o);
    s.p_hs = std::make_unique<handshake>(s);
    // Neither the options nor the resolved address supplies a port, so there is nowhere to send
    // to: the session fails at once instead of running through its retransmissions.
    EXPECT_FALSE(s.p_hs->on_resolved({stack_address::ipv4(1, 0)}));
    EXPECT_EQ(s.state.load(), SessionBase::S_FAILED);
}

TEST(RtmfpHandshake, PeerSessionRejectsAnotherPeer) {
    stack_env env;
    dh_context url, other;
    ASSERT_TRUE(url.init(dh_group2_prime, 2));
    ASSERT_TRUE(other.init(dh_group2_prime, 2));
    session_options o;
    o.sid = 4;
    o.peer_id.assign(32, 0xAB);
    SessionBase s(env, o);
    s.far_address = stack_address::ipv4(5, 5);
    // A peer session takes over the key pair of the server session, so that it shows peers the
    // same identity; the equal public keys prove it.
    ASSERT_TRUE(s.dh.generate(dh_group2_prime, &url));
    EXPECT_EQ(s.dh.public_key(), url.public_key());
    s.p_hs = std::make_unique<handshake>(s);
    EXPECT_EQ(s.state.load(), SessionBase::S_IHELLO_SENT);
    EXPECT_EQ(s.p_hs->ihello_view().epd_type, 0x0f);
    rhello_chunk rh;
    rh.tag = s.hs_tag;
    // The tag and the address are right, but this certificate does not belong to the peer id asked
    // for. The RHello is ignored without failing the session, so the real peer can still answer.
    rh.certificate = make_certificate(other.public_key());
    EXPECT_FALSE(s.p_hs->on_rhello(rh, s.far_address));
    EXPECT_EQ(s.state.load(), SessionBase::S_IHELLO_SENT);
}

TEST(RtmfpHandshake, ResponderWithoutAPublicKeyFails) {
    stack_env env;
    session_options o;
    SessionBase s(env, o);
    dh_context id;
    ASSERT_TRUE(id.init(dh_group2_prime, 2));
    ASSERT_TRUE(s.dh.generate(dh_group2_prime, &id));
    std::vector<uint8_t> peer(32, 3);
    s.p_hs = std::make_unique<handshake>(s, peer);
    EXPECT_EQ(s.hs_tag, peer);
    iikeying_chunk k;
    k.session_id = 2;
    // The certificate has an option but no public key, so no shared secret can be made. Unlike a
    // bad RHello at the initiator, this ends the responder's session.
    k.certificate = {0x02, 0x1e, 0x02};
    k.nonce = {0x02, 0x1e, 0x02};
    EXPECT_FALSE(s.p_hs->on_iikeying(k, stack_address::ipv4(1, 1)));
    EXPECT_EQ(s.state.load(), SessionBase::S_FAILED);
}

TEST(RtmfpCookie, ChecksAddressAgeSizeAndSecret) {
    manual_clock clk;
    stack_env env;
    env.clk = &clk;
    cookie_secrets secrets(env);
    cookie_crypt crypt;
    auto a = stack_address::ipv4(0x7F000001, 4000);
    auto cookie = make_cookie(secrets, crypt, a);
    ASSERT_EQ(cookie.size(), 64u);
    EXPECT_TRUE(check_cookie(secrets, crypt, cookie, a));
    EXPECT_FALSE(check_cookie(secrets, crypt, cookie, stack_address::ipv4(0x7F000002, 4000)));
    auto tampered = cookie;
    tampered[40] ^= 1;
    EXPECT_FALSE(check_cookie(secrets, crypt, tampered, a));
    auto shortCookie = cookie;
    shortCookie.pop_back();
    // The flag reports whether the secret is still a current one, apart from the verdict on the
    // cookie. It starts false so that the true below must come from the call.
    bool known = false;
    EXPECT_FALSE(check_cookie(secrets, crypt, shortCookie, a, &known));
    EXPECT_TRUE(known);
    // An IIKeying may come with no cookie at all.
    EXPECT_FALSE(check_cookie(secrets, crypt, {}, a, &known));
    // One millisecond beyond 95 s, the age at which a cookie stops being accepted.
    clk.advance(95001ms);
    EXPECT_FALSE(check_cookie(secrets, crypt, cookie, a));
    // A new secret replaces the old one; cookies of the old one are unknown.
    make_cookie(secrets, crypt, a);
    EXPECT_FALSE(check_cookie(secrets, crypt, cookie, a, &known));
    EXPECT_FALSE(known);
}

TEST(RtmfpSession, CountedHandlesAndTags) {
    stack_env env;
    session_options o;
    o.sid = 10;
    SessionBase s(env, o);
    {
        collect::counted_ptr<SessionBase> a(&s);
        collect::counted_ptr<SessionBase> b = a;
        EXPECT_EQ(s.cnt, 2u);
        b.reset(&s);  // re-pointing at the same object keeps the count
        EXPECT_EQ(s.cnt, 2u);
        collect::counted_ptr<SessionBase> c = std::move(b);
        EXPECT_EQ(s.cnt, 2u);
        // release() gives up this handle's share of the count, unlike the release() of
        // std::unique_ptr. The move before it passed b's share on, so only a is left.
        c.release();
        EXPECT_EQ(s.cnt, 1u);
    }
    // The session is a local object and is still used below, so a count of zero must not destroy
    // it.
    EXPECT_EQ(s.cnt, 0u);

    s.hs_tag = {1, 2, 3};
    mark_tag_failed(s);
    // The six bytes "FAIL_" and a zero go in front of the old three, making 9, so the tag no
    // longer equals the one that was sent.
    EXPECT_EQ(s.hs_tag, (std::vector<uint8_t>{'F', 'A', 'I', 'L', '_', 0, 1, 2, 3}));
    EXPECT_EQ(hs_tag_view(s).second, 9u);
    // Shorter first; equal lengths with the greater bytes first.
    EXPECT_TRUE(tag_less({9}, {1, 1}));
    EXPECT_TRUE(tag_less({2, 0}, {1, 9}));
    EXPECT_FALSE(tag_less({1, 9}, {2, 0}));
}

TEST(RtmfpCrypto, HexBytesForLogs) {
    std::ostringstream out;
    // Bytes are printed without padding, 0x0a as 0xa, and the separator stands only between them,
    // so an empty list prints nothing.
    hex_bytes(out, {0x1f, 0x0a, 0x00});
    EXPECT_EQ(out.str(), "0x1f, 0xa, 0x0");
    std::ostringstream none;
    hex_bytes(none, {});
    EXPECT_EQ(none.str(), "");
}

// What a far end's nonce may say of HMACs (0x1a) and session sequence numbers (0x1e): an offer is fine,
// a request or a promise to send them is not, for this end does neither.
TEST(RtmfpHandshake, NoncesAskingForHmacsOrSequenceNumbersAreRefused) {
    // For both options the value 0x02 passes, while 0x01 and 0x04 are refused, also when combined
    // as in 0x05. An empty nonce asks for nothing.
    const struct {
        std::vector<uint8_t> options;
        bool refused;
    } cases[] = {
        {{0x03, 0x1a, 0x02, 0x0a, 0x02, 0x1e, 0x02}, false},  // what our own initiator offers
        {{0x03, 0x1a, 0x00, 0x00, 0x02, 0x1e, 0x00}, false},
        {{0x03, 0x1a, 0x01, 0x0a}, true},
        {{0x03, 0x1a, 0x04, 0x0a}, true},
        {{0x02, 0x1e, 0x01}, true},
        {{0x02, 0x1e, 0x05}, true},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asks_for_unsupported_options(c.options), c.refused) << testing::PrintToString(c.options);

    stack_env env;
    session_options o;
    SessionBase s(env, o);
    dh_context id, far;
    ASSERT_TRUE(id.init(dh_group2_prime, 2));
    ASSERT_TRUE(far.init(dh_group2_prime, 2));
    ASSERT_TRUE(s.dh.generate(dh_group2_prime, &id));
    s.p_hs = std::make_unique<handshake>(s, std::vector<uint8_t>(32, 3));
    iikeying_chunk k;
    k.session_id = 2;
    // This certificate has a real public key, unlike in ResponderWithoutAPublicKeyFails, so the
    // nonce is what makes the handshake fail.
    k.certificate = make_certificate(far.public_key());
    k.nonce = {0x03, 0x1a, 0x01, 0x0a};
    EXPECT_FALSE(s.p_hs->on_iikeying(k, stack_address::ipv4(1, 1)));
    EXPECT_EQ(s.state.load(), SessionBase::S_FAILED);
}
