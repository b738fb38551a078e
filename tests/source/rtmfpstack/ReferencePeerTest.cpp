// Our handshake, ciphers, packets and flows against the independent Python peer of
// tests/fixtures/rtmfp, over UDP on 127.0.0.1, in both roles.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "source/client/source/client_messages.h"
#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/handshake.h"
#include "source/rtmfpstack/sources/identity.h"
#include "source/rtmfpstack/sources/recv_flow.h"
#include "source/rtmfpstack/sources/send_flow.h"
#include "source/rtmfpstack/sources/session.h"
#include "tests/source/rtmfpstack/ReferencePeerProcess.h"

#include "tests/support/MissingTool.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;

namespace {

using rtmfp_test::ReferencePeer;
using rtmfp_test::referencePeerUsable;

stack_address loopback(uint16_t port) {
    return stack_address::ipv4(0x7F000001, port);
}

// A UDP socket on a loopback port picked by the kernel, translating between stack_address and
// sockaddr_in. It owns the descriptor and closes it when destroyed.
class PeerUdpSocket {
  public:
    PeerUdpSocket() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in `a` is still zero here, so the kernel picks a free one and getsockname reads
        // it back. Tests running side by side therefore don't compete for a fixed port.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~PeerUdpSocket() { close(fd_); }
    uint16_t port() const { return port_; }
    int fd() const { return fd_; }
    void send(const packet_buffer& d) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(d.address.ipv4_value());
        a.sin_port = htons(d.address.port);
        sendto(fd_, d.data, d.length, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // One datagram, waiting at most `ms` (an upper bound for a peer that went away, not a pacing).
    bool receive(std::vector<uint8_t>& out, stack_address& from, int ms = 20000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1)
            return false;
        out.resize(4096);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ssize_t n = recvfrom(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0)
            return false;
        out.resize(static_cast<size_t>(n));
        // loopback() supplies the address kind and the port; the four address bytes are then
        // overwritten with the real source, in host byte order.
        from = loopback(ntohs(a.sin_port));
        from.address[0] = 0;
        uint32_t v = ntohl(a.sin_addr.s_addr);
        std::memcpy(from.address, &v, 4);
        return true;
    }

  private:
    int fd_;
    uint16_t port_;
};

// Sends the chunks of one packet: startup (default key, no session) or in the session.
template <typename Fn>
void sendPacket(PeerUdpSocket& sock, SessionBase* s, const stack_address& to, uint32_t farSid, Fn addChunks) {
    // A session packet is begun only once `sess` exists. Handshake callers pass a null session on
    // purpose, so their packets use the startup form and the default key even when the session
    // already has keys of its own.
    packet_buffer p;
    if (s && s->sess)
        generate::begin_session_packet(p, s->sess.get());
    else
        generate::start_packet(p, nullptr);
    generate::packet_writer pw(p, true);
    // Set before the chunks are added, because flush() sizes its fragments by the room left in the
    // writer.
    pw.limit(1280);
    addChunks(pw);
    pw.finish();
    generate::finish_packet(p);
    // The id and the address go on the plain packet before encryption: send() reads the
    // destination from `d`, which encrypt_packet fills from `p`.
    p.session_id = farSid;
    p.address = to;
    packet_buffer d;
    // Made once for each instantiation of this template, that is for each lambda type passed in,
    // and kept until the process ends.
    static auto defaultEnc = Encryption::with_default_key();
    generate::encrypt_packet(s && s->encryption ? *s->encryption : *defaultEnc, p, d);
    sock.send(d);
}

template <typename Rec, typename Writer>
void addChunk(generate::packet_writer& pw, uint8_t type, const Rec& rec, Writer w) {
    // The body is written first and the chunk closed with its type afterwards, when its length is
    // known. The writer `w` sees just the body and the record.
    auto body = pw.begin_chunk();
    w(body, rec);
    pw.end_chunk(type, body);
}

// The flows of one open session, driven the way the stack's flow stages drive them.
struct SessionFlows {
    // The environment is held by reference and handed to each flow, so it has to outlive this
    // object.
    explicit SessionFlows(const stack_env& e) : env(e) {}
    const stack_env& env;
    // Keyed by the far end's flow ids, while `send` is keyed by ours. The two number spaces are
    // separate: flow 1 can exist in both at once.
    std::map<uint64_t, std::unique_ptr<recv_flow>> recv;
    std::map<uint64_t, std::unique_ptr<send_flow>> send;
    uint64_t nextFlowId = 1;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> messages;  // receive flow id, message

    // `answerTo` is the far end's flow that this one replies to, or none64 for a flow that starts
    // a conversation. Ids count up from 1 in order of opening, which the initiator test relies on
    // when it looks up send[1]. The map owns the flow, so the reference stays good while this
    // object lives.
    send_flow& open(uint64_t answerTo, int32_t kind = 0x82) {
        flow_options o;
        o.flow_id = nextFlowId++;
        o.associated_flow_id = answerTo;
        o.metadata_kind = &kind;
        auto& f = send[o.flow_id];
        f = std::make_unique<send_flow>(env, o);
        return *f;
    }

    // Takes in a whole packet before answering: fragments go to their receive flows, acks to our
    // send flows, and complete messages to `messages`. One packet then carries the acks for the
    // flows that received data.
    void onChunks(parse::byte_reader& r, SessionBase& s, PeerUdpSocket& sock) {
        uint8_t type;
        uint16_t len;
        // Holds the last user data chunk of this packet, from which a next_userdata chunk takes
        // its flow and numbering. It starts fresh with each call, so nothing carries over between
        // datagrams.
        userdata_chunk prev;
        std::vector<recv_flow*> touched;
        for (;;) {
            auto body = parse::chunk_reader::next(r, type, len);
            if (type == 0)
                break;
            if (type == chunk_type::userdata || type == chunk_type::next_userdata) {
                userdata_chunk c;
                if (type == chunk_type::userdata) {
                    parse::read_userdata(body, c);
                } else {
                    c.flow_id = prev.flow_id;
                    // Sequence number and offset rise together, which keeps their difference
                    // constant: after sequence 10 with offset 2 comes 11 with offset 3, and both
                    // point back to 8.
                    c.sequenceId = prev.sequenceId + 1;
                    c.fsn_offset = prev.fsn_offset + 1;
                    parse::read_next_userdata(body, c);
                }
                // Stored for either chunk type, so in a run of next_userdata chunks each counts on
                // from the one before.
                prev = c;
                // A receive flow has no separate opening step; the first fragment carrying an
                // unknown id creates it.
                auto& f = recv[c.flow_id];
                if (!f) {
                    flow_options o;
                    o.flow_id = c.flow_id;
                    o.session_id = s.sid;
                    f = std::make_unique<recv_flow>(env, o);
                }
                f->on_fragment(c);
                touched.push_back(f.get());
                // A loop, because one fragment that fills a gap can complete several messages at
                // once.
                while (f->has_message()) {
                    std::vector<uint8_t> m;
                    if (f->take_message(m))
                        messages.emplace_back(c.flow_id, std::move(m));
                }
            } else if (type == chunk_type::ack_bitmap || type == chunk_type::ack_ranges) {
                ack_info a;
                if (type == chunk_type::ack_bitmap)
                    parse::read_ack_bitmap(body, a);
                else
                    parse::read_ack_ranges(body, a);
                // find() rather than [], which would insert a null entry for an id we never
                // opened. An ack for an unknown flow is ignored.
                auto it = send.find(a.flow_id);
                if (it != send.end())
                    it->second->on_ack(a, nullptr);
            }
        }
        // A packet holding only acks gets no reply; without this check it would be answered with a
        // packet that has no chunks in it.
        if (touched.empty())
            return;
        sendPacket(sock, &s, s.far_address, s.far_sid, [&](generate::packet_writer& pw) {
            // A flow is listed once per fragment, so it can turn up more than once; take_ack tells
            // each time whether there is an ack to write.
            for (auto* f : touched) {
                ack_info a;
                uint32_t size;
                bool bitmap;
                if (!f->take_ack(a, size, bitmap))
                    continue;
                // The chunk type and the body format must follow the same `bitmap` flag. addChunk
                // passes its writer only the body and the record, so the lambda captures the flag.
                addChunk(
                    pw, bitmap ? chunk_type::ack_bitmap : chunk_type::ack_ranges, a,
                    [&](generate::byte_writer& w, const ack_info& i) { generate::write_ack(w, i, bitmap); });
            }
        });
    }

    // Sends what the flows are ready to give, one flow after another, with no packet shared
    // between flows. No timer drives it: callers run it after writing a message or after onChunks
    // has taken in acks.
    void flush(SessionBase& s, PeerUdpSocket& sock) {
        for (auto& entry : send) {
            auto& f = entry.second;
            // Stays true until this flow has produced its first chunk in this flush, and then
            // false across further packets too. It starts again for the next flow.
            bool first = true;
            while (f->has_data(first)) {
                bool produced = false;
                sendPacket(sock, &s, s.far_address, s.far_sid, [&](generate::packet_writer& pw) {
                    userdata_chunk c;
                    // The 3 bytes held back are the chunk's type byte and 16-bit length: with 100
                    // bytes of room, the fragment may take 97. The test for more than 3 also keeps
                    // the subtraction from reaching zero or wrapping.
                    while (pw.writer().room() > 3 &&
                           f->next_chunk(pw.writer().room() - 3, first, c) == send_flow::produced) {
                        addChunk(pw, chunk_type::userdata, c,
                                 [](generate::byte_writer& w, const userdata_chunk& u) {
                                     generate::write_userdata(w, u, false);
                                 });
                        produced = true;
                        first = false;
                        if (!f->has_data(false))
                            break;
                    }
                });
                // A flow may report data yet decline to produce a chunk. Leaving here keeps the
                // outer loop from sending packets without end.
                if (!produced)
                    break;
            }
        }
    }
};

}  // namespace

// We initiate: IHello, RHello, IIKeying and RIKeying are exchanged by hand, then two flows are
// opened. The loop runs until the echo and the connect result have both come, in either order, or
// until 20 seconds pass in silence. The expectations after it then show which one was missing.
TEST(RtmfpReferencePeer, OurInitiatorOpensASessionAndExchangesFlows) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    ReferencePeer peer({"--rounds", "200", "--seconds", "30"});
    // The PORT line is the first thing the peer prints and has to be read before other output.
    // port() gives 0 when it isn't there, for instance because the script failed to start.
    int port = peer.port();
    ASSERT_GT(port, 0);
    PeerUdpSocket sock;
    stack_env env;
    session_options o;
    o.sid = 2;
    o.by_url = true;
    o.url = "rtmfp://127.0.0.1:" + std::to_string(port) + "/reference";
    o.host_name = "127.0.0.1";
    o.port = static_cast<uint16_t>(port);
    SessionBase s(env, o);
    ASSERT_TRUE(s.dh.init(dh_group2_prime, 2));
    s.p_hs = std::make_unique<handshake>(s);
    ASSERT_EQ(s.state.load(), SessionBase::S_RESOLVING);
    // The resolved address has no port. The one in `o.port` must end up in s.far_address, since
    // the IHello is sent there.
    ASSERT_TRUE(s.p_hs->on_resolved({loopback(0)}));
    // Session id 0, because the server has not told us an id for a session yet.
    sendPacket(sock, nullptr, s.far_address, 0, [&](generate::packet_writer& pw) {
        addChunk(pw, chunk_type::ihello, s.p_hs->ihello_view(), generate::write_ihello);
    });
    s.p_hs->first_sent();

    SessionFlows flows(env);
    auto dec = Decryption::with_default_key();
    bool echoed = false, connected = false;
    const std::string text = "a message that comes back";
    std::vector<uint8_t> dgram;
    stack_address from;
    while (!(echoed && connected) && sock.receive(dgram, from)) {
        // The session id can be recovered without a key, and it has to be, because it decides
        // which key decrypts the rest.
        uint32_t sid = unscramble_session_id(dgram.data(), static_cast<uint32_t>(dgram.size()));
        packet_buffer p;
        // The id alone is not enough: the RIKeying can be addressed to our session while still
        // under the default key, because s.decryption is missing until on_rikeying has processed
        // it.
        Decryption& d = (sid == s.sid && s.decryption) ? *s.decryption : *dec;
        ASSERT_TRUE(d.decrypt_packet(dgram.data(), static_cast<uint32_t>(dgram.size()), from, p));
        auto r = parse::packet_body_reader(p);
        packet_header h;
        parse::read_header(r, h);
        if (s.sess && sid == s.sid) {
            s.sess->on_header(h);
            flows.onChunks(r, s, sock);
            for (auto& [flowId, m] : flows.messages) {
                // Accumulated with |=, so a later message with other content doesn't undo an echo
                // already seen.
                echoed |= m == std::vector<uint8_t>(text.begin(), text.end());
                flow_message reply;
                reply.data = m;
                std::string code;
                if (!connected && rtmfplib_client::read_connect_result(reply, code) ==
                                      rtmfplib_client::connect_reply::success) {
                    connected = true;
                    // Flow 1 carried the connect command; the device's addresses follow on it.
                    auto info = std::make_shared<flow_message>();
                    info->id = 3;
                    rtmfplib_client::write_set_peer_info(*info, {"127.0.0.1"}, sock.port());
                    // send[1] is the connect flow because it was opened first. Checking
                    // `connected` beforehand means the addresses are written once.
                    flows.send[1]->write(info);
                    flows.flush(s, sock);
                }
                // What the server sends must come on flows tied to one of ours, not on flows that
                // stand alone.
                EXPECT_NE(flows.recv[flowId]->associated_flow_id(), none64);
            }
            // Emptied so that the next datagram doesn't examine the same messages again.
            flows.messages.clear();
            continue;
        }
        uint8_t type;
        uint16_t len;
        auto body = parse::chunk_reader::next(r, type, len);
        if (type == chunk_type::rhello) {
            rhello_chunk rh;
            parse::read_rhello(body, rh);
            // Compared before set_hs_tag, which replaces the tag of the IHello with the peer id
            // computed from the server's certificate. A session opened by URL learns that id only
            // from the RHello.
            ASSERT_EQ(rh.tag, s.hs_tag);
            ASSERT_TRUE(s.p_hs->on_rhello(rh, from));
            set_hs_tag(s);
            EXPECT_EQ(s.hs_tag, peer_id_of(s.p_hs->certificate()));
            sendPacket(sock, nullptr, s.far_address, 0, [&](generate::packet_writer& pw) {
                addChunk(pw, chunk_type::iikeying, s.p_hs->keying_view(), generate::write_iikeying);
            });
        } else if (type == chunk_type::rikeying) {
            rikeying_chunk rk;
            parse::read_rikeying(body, rk);
            ASSERT_TRUE(s.p_hs->on_rikeying(rk));
            // Comes after on_rikeying has accepted the answer; from here on flush() sends in the
            // session, under its own keys.
            s.open();
            ASSERT_EQ(s.state.load(), SessionBase::S_OPEN);
            auto m1 = std::make_shared<flow_message>();
            m1->id = 1;
            rtmfplib_client::write_connect_command(*m1, o.url);
            // Opened before the echo flow so that it gets id 1, which the setPeerInfo message
            // later uses.
            flows.open(none64, 0x42).write(m1);
            auto m2 = std::make_shared<flow_message>();
            m2->id = 2;
            m2->data.assign(text.begin(), text.end());
            flows.open(none64).write(m2);
            flows.flush(s, sock);
        }
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(echoed);
    // The server recorded the addresses announced with setPeerInfo.
    std::string l, want = "PEERINFO 127.0.0.1:" + std::to_string(sock.port()) +
                          " FROM 127.0.0.1:" + std::to_string(sock.port());
    // Skips other output. line() blocks until the peer prints or ends, and an empty result stops
    // the loop, so a missing PEERINFO fails the comparison instead of hanging.
    while (!(l = peer.line()).empty() && l.rfind("PEERINFO", 0) != 0) {
    }
    EXPECT_EQ(l, want);
}

// The roles are reversed: the Python peer initiates and we answer. No session object is made for
// an IHello; one appears only when an IIKeying brings back a valid cookie. After that the peer's
// message is sent back to it, and its own output and exit code decide the result.
TEST(RtmfpReferencePeer, TheReferenceInitiatorOpensASessionWithUs) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    PeerUdpSocket sock;
    stack_env env;
    // The lasting key pair of this end. The certificate is made from its public key and the
    // session's key exchange is later generated from it, so the two belong together.
    dh_context identity;
    ASSERT_TRUE(identity.init(dh_group2_prime, 2));
    auto certificate = make_certificate(identity.public_key());
    cookie_secrets secrets(env);
    cookie_crypt crypt;
    auto dec = Decryption::with_default_key();

    ReferencePeer peer({"--connect", "127.0.0.1:" + std::to_string(sock.port()), "--rounds", "50",
                        "--seconds", "30", "--message", "echo this back"});
    ASSERT_GT(peer.port(), 0);
    std::unique_ptr<SessionBase> s;
    std::unique_ptr<SessionFlows> flows;
    std::vector<uint8_t> dgram;
    stack_address from;
    bool answered = false;
    while (!answered && sock.receive(dgram, from)) {
        uint32_t sid = unscramble_session_id(dgram.data(), static_cast<uint32_t>(dgram.size()));
        packet_buffer p;
        // `s` is null until the IIKeying arrives, so everything before that is read with the
        // default key.
        bool inSession = s && s->decryption && sid == s->sid;
        ASSERT_TRUE((inSession ? *s->decryption : *dec)
                        .decrypt_packet(dgram.data(), static_cast<uint32_t>(dgram.size()), from, p));
        auto r = parse::packet_body_reader(p);
        packet_header h;
        parse::read_header(r, h);
        if (inSession) {
            // Mode 1 marks packets sent by the initiator of the session, which is the far end
            // here.
            EXPECT_EQ(h.mode, 1);
            s->sess->on_header(h);
            flows->onChunks(r, *s, sock);
            for (auto& [flowId, m] : flows->messages) {
                auto reply = std::make_shared<flow_message>();
                reply->data = m;
                // Each reply goes on a new flow that names the flow it answers. onChunks has
                // already sent the acks; the replies leave with the flush below, before the loop
                // condition is tested again.
                flows->open(flowId).write(reply);
                answered = true;
            }
            flows->flush(*s, sock);
            continue;
        }
        uint8_t type;
        uint16_t len;
        auto body = parse::chunk_reader::next(r, type, len);
        if (type == chunk_type::ihello) {
            ihello_chunk ih;
            parse::read_ihello(body, ih);
            EXPECT_EQ(ih.epd_type, 0x0a);
            rhello_chunk rh;
            rh.tag = ih.tag;
            // Bound to the sender's address, so the IIKeying must come from the same address to
            // pass check_cookie, and nothing has to be remembered per hello.
            rh.cookie = make_cookie(secrets, crypt, from);
            rh.certificate = certificate;
            sendPacket(sock, nullptr, from, 0, [&](generate::packet_writer& pw) {
                addChunk(pw, chunk_type::rhello, rh, generate::write_rhello);
            });
        } else if (type == chunk_type::iikeying) {
            iikeying_chunk k;
            parse::read_iikeying(body, k);
            ASSERT_TRUE(check_cookie(secrets, crypt, k.cookie, from));
            session_options o;
            o.peer_id = peer_id_of(k.certificate);
            s = std::make_unique<SessionBase>(env, o);
            // Without an explicit sid the session gets an odd one. The sessions opened in these
            // tests use 2 and 4, so the two kinds can't collide.
            EXPECT_EQ(s->sid & 1, 1u);
            ASSERT_TRUE(s->dh.generate(dh_group2_prime, &identity));
            s->p_hs = std::make_unique<handshake>(*s, o.peer_id);
            ASSERT_TRUE(s->p_hs->on_iikeying(k, from));
            s->open();
            // The answering side ends up in S_OPENLINGER, whereas the initiator in the test above
            // goes to S_OPEN.
            ASSERT_EQ(s->state.load(), SessionBase::S_OPENLINGER);
            flows = std::make_unique<SessionFlows>(env);
            // Our session is open already, but the packet is sent with a null session and so under
            // the default key: the initiator can't derive the session keys before it has read this
            // chunk.
            sendPacket(sock, nullptr, from, s->far_sid, [&](generate::packet_writer& pw) {
                addChunk(pw, chunk_type::rikeying, s->p_hs->rikeying_view(), generate::write_rikeying);
            });
        }
    }
    ASSERT_TRUE(answered);
    std::string l;
    bool echoed = false;
    // Reads to the end of the output before wait(), so the peer can't be stuck writing to a full
    // pipe while we wait for it to exit.
    while (!(l = peer.line()).empty())
        echoed |= l == "ECHOED";
    EXPECT_TRUE(echoed);
    EXPECT_EQ(peer.wait(), 0);
}

namespace {

// One stack's worth of protocol core on its own socket: a session to the server, the sessions it
// answers, and peer sessions it opens through the server's introduction.
class Endpoint {
  public:
    Endpoint() : secrets_(env_), defaultDec_(Decryption::with_default_key()) {}

    // Sends only the first IHello; handle() carries the handshake on as answers arrive. It must
    // come before the other operations, because the server session holds the key pair and the peer
    // id that they use.
    void connect(int serverPort) {
        session_options o;
        o.sid = 2;
        o.by_url = true;
        o.url = "rtmfp://127.0.0.1:" + std::to_string(serverPort) + "/reference";
        o.host_name = "127.0.0.1";
        o.port = static_cast<uint16_t>(serverPort);
        server_ = std::make_unique<SessionBase>(env_, o);
        ASSERT_TRUE(server_->dh.init(dh_group2_prime, 2));
        server_->p_hs = std::make_unique<handshake>(*server_);
        ASSERT_TRUE(server_->p_hs->on_resolved({loopback(0)}));
        sendIHello(*server_);
    }

    // Needs the server session to be open. The IHello names the wanted peer but goes to the
    // server, which redirects us and forwards the hello to that peer.
    void connectPeer(const std::vector<uint8_t>& peerId) {
        session_options o;
        o.sid = 4;
        o.peer_id = peerId;
        peer_ = std::make_unique<SessionBase>(env_, o);
        peer_->far_address = server_->far_address;
        // Generated from the server session's key pair, so this end shows the same identity, and
        // the same near id, to the server and to peers.
        ASSERT_TRUE(peer_->dh.generate(dh_group2_prime, &server_->dh));
        peer_->p_hs = std::make_unique<handshake>(*peer_);
        peer_->p_hs->set_near_id(peerId_());
        sendIHello(*peer_);
    }

    // This end's own peer id. It is read from the server session, so it can't be asked for before
    // connect().
    const std::vector<uint8_t>& peerId_() const { return server_->p_hs->near_peer_id(); }
    bool serverOpen() const { return server_ && server_->is_open(); }
    bool peerOpen() const { return peer_ && peer_->is_open(); }
    SessionBase& peer() { return *peer_; }
    SessionFlows& flowsOf(SessionBase& s) {
        // Keyed by the session's address, which is stable because the sessions are held by
        // pointer, even while answered_ grows. The flows are made on first use.
        auto& f = flows_[&s];
        if (!f)
            f = std::make_unique<SessionFlows>(env_);
        return *f;
    }
    // Messages received on sessions this end answered.
    std::vector<std::vector<uint8_t>> answeredMessages() {
        // Collected afresh on each call and not cleared, so repeated calls return earlier messages
        // too. The server session and the peer session opened from this end are left out.
        std::vector<std::vector<uint8_t>> out;
        for (auto& s : answered_)
            for (auto& [id, m] : flowsOf(*s).messages)
                out.push_back(m);
        return out;
    }
    PeerUdpSocket& socket() { return sock_; }
    bool sawRedirect = false, sawForwardedHello = false;

    // Handles one datagram. Session packets are fed to the flows, apart from a forwarded IHello;
    // startup packets advance whichever handshake they belong to. Those that match no session or
    // fail a check are dropped without an answer.
    void handle(const std::vector<uint8_t>& dgram, const stack_address& from) {
        uint32_t sid = unscramble_session_id(dgram.data(), static_cast<uint32_t>(dgram.size()));
        SessionBase* s = bySid(sid);
        packet_buffer p;
        // A session may be found and still have no keys: an RIKeying carries our session id but
        // has to be opened with the default key.
        bool keyed = s && s->decryption;
        ASSERT_TRUE((keyed ? *s->decryption : *defaultDec_)
                        .decrypt_packet(dgram.data(), static_cast<uint32_t>(dgram.size()), from, p));
        auto r = parse::packet_body_reader(p);
        packet_header h;
        parse::read_header(r, h);
        if (keyed) {
            s->sess->on_header(h);
            // A forwarded IHello comes inside the server session; the rest are flows.
            auto copy = r;
            uint8_t type;
            uint16_t len;
            // The first chunk is read from a copy, so for an ordinary packet onChunks still starts
            // at the beginning.
            auto body = parse::chunk_reader::next(copy, type, len);
            if (type == chunk_type::fihello) {
                ihello_chunk ih;
                parse::read_fihello(body, ih);
                // Recorded before the id is compared, so it tells that a hello arrived, not that
                // it was answered.
                sawForwardedHello = true;
                // Answered to the address given in the chunk, since `from` is the server here. The
                // RHello thus goes straight to the peer that is asking.
                if (ih.epd_type == 0x0f && ih.epd_value == peerId_())
                    answerHello(ih.tag, ih.reply_address);
                return;
            }
            flowsOf(*s).onChunks(r, *s, sock_);
            flowsOf(*s).flush(*s, sock_);
            return;
        }
        uint8_t type;
        uint16_t len;
        auto body = parse::chunk_reader::next(r, type, len);
        switch (type) {
            case chunk_type::rhello: {
                rhello_chunk rh;
                parse::read_rhello(body, rh);
                SessionBase* target = byTag(rh.tag);
                // byTag offers only sessions still in S_IHELLO_SENT. A hello may reach the other
                // peer both forwarded and directly, so a second RHello for a session that has
                // moved on is dropped.
                if (!target || !target->p_hs->on_rhello(rh, from))
                    return;
                set_hs_tag(*target);
                sendPacket(sock_, nullptr, target->far_address, 0, [&](generate::packet_writer& pw) {
                    addChunk(pw, chunk_type::iikeying, target->p_hs->keying_view(), generate::write_iikeying);
                });
                return;
            }
            case chunk_type::redirect: {
                redirect_chunk rd;
                parse::read_redirect(body, rd);
                SessionBase* target = byTag(rd.tag);
                sawRedirect = true;
                // sendIHello uses far_address, so on_redirect must have put the new target there
                // before this repeats the hello.
                if (target && target->p_hs->on_redirect(rd))
                    sendIHello(*target);
                return;
            }
            case chunk_type::rikeying: {
                rikeying_chunk rk;
                parse::read_rikeying(body, rk);
                if (!s || !s->p_hs->on_rikeying(rk))
                    return;
                s->open();
                return;
            }
            case chunk_type::ihello: {
                ihello_chunk ih;
                parse::read_ihello(body, ih);
                // A direct hello is answered to its sender, unlike the forwarded one above. One
                // that names another peer id is ignored.
                if (ih.epd_type == 0x0f && ih.epd_value == peerId_())
                    answerHello(ih.tag, from);
                return;
            }
            case chunk_type::iikeying: {
                iikeying_chunk k;
                parse::read_iikeying(body, k);
                if (!check_cookie(secrets_, crypt_, k.cookie, from))
                    return;
                session_options o;
                o.peer_id = peer_id_of(k.certificate);
                auto s2 = std::make_unique<SessionBase>(env_, o);
                ASSERT_TRUE(s2->dh.generate(dh_group2_prime, &server_->dh));
                s2->p_hs = std::make_unique<handshake>(*s2, o.peer_id);
                // s2 is still local, so a refused IIKeying discards the half-made session on
                // return.
                if (!s2->p_hs->on_iikeying(k, from))
                    return;
                s2->open();
                sendPacket(sock_, nullptr, from, s2->far_sid, [&](generate::packet_writer& pw) {
                    addChunk(pw, chunk_type::rikeying, s2->p_hs->rikeying_view(), generate::write_rikeying);
                });
                // Moved in last, because the lambda above still uses s2. From here bySid can find
                // the session for the packets that follow.
                answered_.push_back(std::move(s2));
                return;
            }
            default:
                return;
        }
    }

  private:
    void sendIHello(SessionBase& s) {
        sendPacket(sock_, nullptr, s.far_address, 0, [&](generate::packet_writer& pw) {
            addChunk(pw, chunk_type::ihello, s.p_hs->ihello_view(), generate::write_ihello);
        });
        s.p_hs->first_sent();
    }

    // Keeps no state for the hello. The cookie is bound to `to`, the address the IIKeying has to
    // come from later, and the certificate is the one used with the server.
    void answerHello(const std::vector<uint8_t>& tag, const stack_address& to) {
        rhello_chunk rh;
        rh.tag = tag;
        rh.cookie = make_cookie(secrets_, crypt_, to);
        rh.certificate = server_->p_hs->certificate();
        sendPacket(sock_, nullptr, to, 0, [&](generate::packet_writer& pw) {
            addChunk(pw, chunk_type::rhello, rh, generate::write_rhello);
        });
    }

    SessionBase* bySid(uint32_t sid) {
        if (server_ && server_->sid == sid)
            return server_.get();
        if (peer_ && peer_->sid == sid)
            return peer_.get();
        // Compared after the two fixed ids, 2 and 4; answered sessions have odd ones.
        for (auto& s : answered_)
            if (s->sid == sid)
                return s.get();
        return nullptr;
    }

    SessionBase* byTag(const std::vector<uint8_t>& tag) {
        // Answered sessions are not searched, since an RHello or a Redirect concerns only a
        // session this end is opening. Either pointer may still be null.
        for (SessionBase* s : {server_.get(), peer_.get()})
            if (s && s->hs_tag == tag && s->state == SessionBase::S_IHELLO_SENT)
                return s;
        return nullptr;
    }

    PeerUdpSocket sock_;
    // Declared before secrets_, whose constructor takes it, and before the sessions and flows,
    // which refer to it and are therefore destroyed first.
    stack_env env_;
    cookie_secrets secrets_;
    cookie_crypt crypt_;
    std::unique_ptr<Decryption> defaultDec_;
    std::unique_ptr<SessionBase> server_, peer_;
    std::vector<std::unique_ptr<SessionBase>> answered_;
    std::map<SessionBase*, std::unique_ptr<SessionFlows>> flows_;
};

// Handles datagrams of both endpoints until `done` holds (or nothing arrives for 20 s).
template <typename Done>
bool pumpUntil(Endpoint& a, Endpoint& b, Done done) {
    // The condition is tested before waiting, so one that holds already returns at once. Each
    // round takes at most one datagram per endpoint; further ones stay queued in the socket and
    // make the next poll return immediately.
    while (!done()) {
        pollfd fds[2] = {{a.socket().fd(), POLLIN, 0}, {b.socket().fd(), POLLIN, 0}};
        if (poll(fds, 2, 20000) <= 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            Endpoint& e = i == 0 ? a : b;
            std::vector<uint8_t> d;
            stack_address from;
            if (e.socket().receive(d, from, 0))
                e.handle(d, from);
        }
    }
    return true;
}

}  // namespace

// Two endpoints connect to the same server, then A asks for B by peer id. The test follows the
// redirect and the forwarded hello until A has a direct session, and sends a message over it.
TEST(RtmfpReferencePeer, TheServerIntroducesOnePeerToAnother) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    ReferencePeer server({"--rounds", "400", "--seconds", "30"});
    int port = server.port();
    ASSERT_GT(port, 0);
    Endpoint a, b;
    a.connect(port);
    b.connect(port);
    // Both sessions must be open first: A needs B's id to ask for it, and the server can only
    // introduce peers it knows.
    ASSERT_TRUE(pumpUntil(a, b, [&] { return a.serverOpen() && b.serverOpen(); }));
    ASSERT_NE(a.peerId_(), b.peerId_());

    a.connectPeer(b.peerId_());
    // The server's Redirect to A and its forwarded IHello to B race with A's direct IHello to B:
    // wait for both, whichever way they came.
    ASSERT_TRUE(pumpUntil(a, b, [&] { return a.peerOpen() && b.sawForwardedHello; }));
    EXPECT_TRUE(a.sawRedirect);
    EXPECT_TRUE(b.sawForwardedHello);
    // connectPeer started this address off as the server's, so B's port here shows that the
    // session has moved to B's own socket.
    EXPECT_EQ(a.peer().far_address.port, b.socket().port());

    auto m = std::make_shared<flow_message>();
    m->id = 1;
    std::string text = "straight to the peer";
    m->data.assign(text.begin(), text.end());
    a.flowsOf(a.peer()).open(none64).write(m);
    a.flowsOf(a.peer()).flush(a.peer(), a.socket());
    ASSERT_TRUE(pumpUntil(a, b, [&] { return !b.answeredMessages().empty(); }));
    EXPECT_EQ(b.answeredMessages().front(), std::vector<uint8_t>(text.begin(), text.end()));
}
