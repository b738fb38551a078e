// Who feeds each sub-stream of a real-time stream: probes, take-overs, drops, stable-peer rotation and
// the upload side, on a channel stand-in whose sessions keep every stream request they get.

#include "engine/channels/rtlstream/SubStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/channels/base/Peer.h"
#include "engine/protocols/base/Session.h"

namespace {

using logic::base::Peer;
using logic::rtlstream::SubStreamHost;
using logic::rtlstream::SubStreams;
using protocol::base::StreamControlEvent;
using protocol::base::StreamControlRequest;
using Request = StreamControlRequest;

// Drives SubStreams directly, with the fixture as its host: the clock, the peer lists and the
// stream's newest timestamp are plain fields that a test sets before it calls detectionCheck() or
// schedule(). Peer events go in through status(). Decisions come out as requests in each
// StreamSession, as payloads in TrackMedia and as the counters of the host's hooks. Time has two
// scales that must move separately: `clock` is in microseconds, stream timestamps are in
// milliseconds. take() empties a session's requests, so each look covers what happened since the
// one before.
constexpr uint32_t kAll = static_cast<uint32_t>(-1);
// One millisecond on the host's clock, which counts microseconds.
constexpr int64_t kMs = 1000;

// Keeps what it is sent in the order of the calls, which matters where one decision sends two
// requests, such as Play followed by SetOutput.
class StreamSession : public protocol::base::Session {
  public:
    struct Frame {
        std::string bytes;
        uint32_t timestamp;
        uint32_t type;
    };
    explicit StreamSession(const std::string& name) : Session(nullptr, name) {}
    bool sendStreamControl(const StreamControlRequest& request) override {
        requests.push_back(request);
        // A refused request is recorded as well, so a test can see the attempt and the refusal.
        return accepts;
    }
    bool sendStreamFrames(const protocol::base::StreamFrameBatch& batch) override {
        // The bytes are copied, because the batch holds just pointers to them.
        for (uint32_t i = 0; i < batch.count; ++i)
            frames.push_back({std::string(reinterpret_cast<const char*>(batch.frames[i]), batch.lengths[i]),
                              batch.timestamps[i], batch.types[i]});
        return true;
    }
    bool close() override {
        closes += 1;
        return Session::close();
    }
    // The requests since the last look, as (type, sub-stream, timestamp, flag).
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>> take() {
        // Leaves out the request's media; a test that needs it has to read `requests` before it
        // calls this.
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>> out;
        for (const auto& r : requests)
            out.emplace_back(r.type, r.subStream, r.timestamp, r.subStreamOnly);
        requests.clear();
        return out;
    }

    std::vector<StreamControlRequest> requests;
    std::vector<Frame> frames;
    bool accepts = true;
    int closes = 0;
};

// The channel's stand-in: its tracks (video, audio), peer lists, clock and what it is asked to do.
class TrackMedia : public logic::base::Media {
  public:
    TrackMedia() {
        // Track 0 is sent as message type 9 and track 1 as type 8.
        const uint32_t types[] = {0, 64};
        setChannels(2, types);
    }
    void pushPayload(const logic::base::PayloadBuffer& buffer, int track, int64_t timestamp,
                     int32_t subStream) override {
        payloads.push_back({std::string(buffer->begin(), buffer->end()), track, timestamp, subStream});
    }
    struct Payload {
        std::string bytes;
        int track;
        int64_t timestamp;
        int32_t subStream;
    };
    std::vector<Payload> payloads;
};

// Serves as test and host at once: the hooks that SubStreams calls either hand out a field or
// record the call, so nothing happens behind a test's back.
class SubStreamsTest : public ::testing::Test, public SubStreamHost {
  protected:
    int64_t now() const override { return clock; }
    logic::base::Media* adapter() override { return &media; }
    std::list<std::shared_ptr<Peer>>& stableList() override { return stable; }
    std::list<std::shared_ptr<Peer>>& candidateList() override { return others; }
    bool oldestUploadTimestamp(size_t track, uint64_t& timestamp) const override {
        // A track without an entry has nothing cached, which keeps it from being ready for upload.
        auto it = oldest.find(track);
        if (it == oldest.end())
            return false;
        timestamp = it->second;
        return true;
    }
    uint64_t streamNewest() const override { return newest; }
    void onDetected() override { detected += 1; }
    void postInvestigation() override { posted += 1; }
    // Keeps the time of each call, so that the distance between refreshes can be checked.
    void refreshCdn() override { refreshes.push_back(clock); }
    int64_t& scheduleTime() override { return scheduleAt; }
    void sampleStatistics() override { samples += 1; }
    void countUpload(int64_t bytes) override { uploaded += bytes; }
    void armInvestigation(int32_t milliseconds) override { armed = milliseconds; }

    // The list decides the peer's role: `stable` for the peers that carry the whole stream,
    // `others` for candidates.
    std::shared_ptr<Peer> peer(const std::string& name, std::list<std::shared_ptr<Peer>>& into) {
        auto made = std::make_shared<Peer>();
        made->session = std::make_shared<StreamSession>(name);
        into.push_back(made);
        return made;
    }
    static StreamSession& session(const std::shared_ptr<Peer>& peer) {
        // Unchecked cast; it relies on peer() having made the session.
        return static_cast<StreamSession&>(*peer->session);
    }
    void status(const std::shared_ptr<Peer>& peer, int32_t kind, int32_t subStream = 0,
                int32_t timestamp = 0) {
        StreamControlEvent event;
        event.kind = kind;
        event.subStream = subStream;
        event.timestamp = timestamp;
        // Goes in by session, as a real event would, so SubStreams has to find the peer itself.
        subs.onStreamStatus(peer->session, event);
    }
    // A candidate announced on `index` that passed a probe and feeds the sub-stream.
    std::shared_ptr<Peer> applied(const std::string& name, int32_t index) {
        auto candidate = peer(name, others);
        // The fields are filled in by hand, which skips the announcement, the probe and the wait
        // for its verdict.
        candidate->subStreamIndex = index;
        candidate->available = true;
        candidate->passed = true;
        EXPECT_TRUE(subs.applyPeer(candidate));
        // Drops the requests of the take-over itself, so a later look at this session starts
        // empty.
        session(candidate).take();
        return candidate;
    }
    logic::base::PayloadBuffer payload(const std::string& bytes) {
        auto buffer = media.assignPayLoadBuf();
        buffer->assign(bytes.begin(), bytes.end());
        return buffer;
    }

    // 1,000,000 ms, far enough from zero for tests to place events in the past, such as data that
    // stopped 120,001 ms ago.
    int64_t clock = 1000000 * kMs;
    TrackMedia media;
    std::list<std::shared_ptr<Peer>> stable, others;
    std::map<size_t, uint64_t> oldest;
    uint64_t newest = 0;
    int detected = 0, posted = 0, samples = 0;
    std::vector<int64_t> refreshes;
    int64_t scheduleAt = 0;
    int64_t uploaded = 0;
    int32_t armed = -1;
    // Last member, so that everything the host hands out exists before it and outlives it.
    SubStreams subs{*this};
};

TEST_F(SubStreamsTest, AnAnnouncedCandidateIsProbedAndTakesItsSubStreamOverOnceItKeepsUp) {
    // Any index but 2 would do here: the candidate's sub-stream must differ from the one this node
    // uploads.
    subs.uploadSubStream = 3;
    subs.init(4);
    auto cdn = peer("cdn", stable);
    subs.onStableOpened(false);
    EXPECT_EQ(session(cdn).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Play, kAll, 0, false}}));

    newest = 40000;
    auto candidate = peer("candidate", others);
    status(candidate, StreamControlEvent::Available, 2);
    EXPECT_EQ(candidate->subStreamIndex, 2);
    // These two fields hold indices and not amounts: 2 is the candidate's sub-stream and 3 this
    // node's own.
    EXPECT_EQ(candidate->totalReceivePieces, 2);
    EXPECT_EQ(candidate->totalSendPieces, 3);
    ASSERT_EQ(subs.detectors.size(), 1u);
    // Marks the sub-stream as taken by a probe until the probe is judged or refused.
    EXPECT_TRUE(subs.subStreams[2]->detecting);
    ASSERT_EQ(session(candidate).requests.size(), 1u);
    // Copied, because take() below empties the list while the probe's media is still needed.
    const StreamControlRequest probe = session(candidate).requests[0];
    EXPECT_EQ(std::make_tuple(probe.type, probe.subStream, probe.timestamp, probe.subStreamOnly),
              std::make_tuple(uint32_t{Request::Play}, uint32_t{2}, uint32_t{40000}, true));
    session(candidate).take();

    // What the probe receives goes on to the channel and counts for the candidate.
    ASSERT_NE(probe.media, nullptr);
    // Pushing into the probe's media plays the part of a frame arriving from the candidate.
    probe.media->pushPayload(payload("frame"), 0, 40500, 2);
    ASSERT_EQ(media.payloads.size(), 1u);
    EXPECT_EQ(media.payloads[0].subStream, 2);
    EXPECT_EQ(candidate->totalReceiveBytes, 5);

    // Judged only once its sample is a dispatch delay old; it kept within a detection period.
    subs.detectionCheck(41000, false);
    EXPECT_EQ(subs.detectors.size(), 1u);
    clock += 1800 * kMs;
    // 1802 ms past the last sample at 40500 still passes; the next test shows that 1803 does not.
    subs.detectionCheck(40500 + 1802, false);
    EXPECT_TRUE(subs.detectors.empty());
    EXPECT_TRUE(candidate->passed);
    EXPECT_EQ(subs.subStreams[2]->peer, candidate);
    EXPECT_FALSE(subs.subStreams[2]->detecting);
    // Play starts at 0 because TrackMedia just records and nothing has moved this sub-stream's
    // newest timestamp. SetOutput then sends the frames to the channel instead of the probe's
    // media.
    EXPECT_EQ(session(candidate).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{
                  {Request::Play, 2, 0, false}, {Request::SetOutput, 2, 0, true}}));
    EXPECT_EQ(session(candidate).requests.size(), 0u);
    // The stable peer leaves that sub-stream.
    EXPECT_EQ(session(cdn).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Pause, 2, 0, true}}));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(detected, 2);
}

TEST_F(SubStreamsTest, AProbeThatFallsBehindIsStoppedAndCountsATimeout) {
    subs.uploadSubStream = 0;
    subs.init(2);
    peer("cdn", stable);
    newest = 10000;
    auto candidate = peer("candidate", others);
    status(candidate, StreamControlEvent::Available, 1);
    ASSERT_EQ(subs.detectors.size(), 1u);
    session(candidate).take();
    clock += 1800 * kMs;
    // No frame came, so the lag counts from the probe's start at 10000. At 1803 ms it is one more
    // than a probe may have.
    subs.detectionCheck(10000 + 1803, false);
    EXPECT_TRUE(subs.detectors.empty());
    EXPECT_FALSE(candidate->passed);
    EXPECT_EQ(candidate->timeoutCount, 1);
    EXPECT_EQ(candidate->lastTimeoutTime, clock);
    EXPECT_EQ(subs.subStreams[1]->peer, nullptr);
    EXPECT_EQ(
        session(candidate).take(),
        (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::DropOutput, 1, 0, false}}));

    // Not probed again before the retry delay; then it is.
    clock += 30000 * kMs;
    subs.schedule(true);
    EXPECT_TRUE(subs.detectors.empty());
    // Together with the 30 s before, 61 s have passed since the time-out, and now the retry delay
    // is over.
    clock += 31000 * kMs;
    subs.schedule(true);
    EXPECT_EQ(subs.detectors.size(), 1u);
}

TEST_F(SubStreamsTest, AProbeTheCandidateRefusesLeavesTheSubStreamFree) {
    subs.uploadSubStream = 0;
    subs.init(2);
    auto refusing = peer("refusing", others);
    // sendStreamControl() will return false, so the probe fails as it starts.
    session(refusing).accepts = false;
    status(refusing, StreamControlEvent::Available, 1);
    EXPECT_TRUE(subs.detectors.empty());
    EXPECT_FALSE(subs.subStreams[1]->detecting);
    // A second candidate for the same sub-stream shows that the refusal left no mark: it is probed
    // at once, without a wait.
    auto other = peer("other", others);
    status(other, StreamControlEvent::Available, 1);
    EXPECT_EQ(subs.detectors.size(), 1u);
}

TEST_F(SubStreamsTest, ASubStreamWhosePeerLagsAPeriodGoesToAPassedCandidateOrBackToTheStablePeer) {
    // One row for each outcome: `gap` is how many milliseconds the stream is ahead of the
    // sub-stream, `backup` adds a passed candidate, `dropped` is the expected result.
    struct Case {
        const char* name;
        uint64_t gap;
        bool backup;
        bool dropped;
    };
    for (const Case& c :
         {Case{"within a period", 1801, true, false}, Case{"a period behind", 1802, true, true},
          Case{"no candidate", 1802, false, true}}) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the lists are emptied and the sub-streams set up anew to
        // keep peers of an earlier row out.
        stable.clear();
        others.clear();
        subs.uploadSubStream = 0;
        subs.init(2);
        auto cdn = peer("cdn", stable);
        auto feeding = applied("feeding", 1);
        // Removes the Pause that the take-over sent, so the Play expected below stands alone.
        session(cdn).take();
        std::shared_ptr<Peer> backup;
        if (c.backup) {
            backup = peer("backup", others);
            backup->subStreamIndex = 1;
            backup->available = true;
            // Passed but not applied: the backup is ready to step in while the other peer still
            // feeds the sub-stream.
            backup->passed = true;
        }
        subs.subStreams[1]->newestTimestamp = 5000;
        // With the sub-stream at 5000, a newest timestamp of 6801 keeps the peer and 6802 drops
        // it.
        subs.detectionCheck(5000 + c.gap, false);
        if (!c.dropped) {
            EXPECT_EQ(subs.subStreams[1]->peer, feeding);
            EXPECT_TRUE(session(feeding).requests.empty());
            continue;
        }
        EXPECT_EQ(subs.subStreams[1]->peer, nullptr);
        // 1802 ms count as one whole period.
        EXPECT_EQ(subs.subStreams[1]->periodsBehind, 1u);
        EXPECT_EQ(feeding->timeoutCount, 1);
        // Having lost this mark, the peer needs a new probe before it can feed the sub-stream
        // again.
        EXPECT_FALSE(feeding->passed);
        EXPECT_EQ(session(feeding).take(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{
                                               {Request::DropOutput, 1, 0, false}}));
        const std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>> resume = {
            {Request::Play, 1, 5000, false}};
        // The backup gets the request without the flag and the stable peer stays out of it; with
        // no backup the stable peer is asked, with the flag set, for this sub-stream alone.
        if (c.backup) {
            // Asked for the sub-stream from where it stopped; it becomes its peer once applied.
            EXPECT_EQ(session(backup).take(), resume);
            EXPECT_TRUE(session(cdn).take().empty());
        } else {
            EXPECT_EQ(session(cdn).take(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{
                                               {Request::Play, 1, 5000, true}}));
        }
    }
}

TEST_F(SubStreamsTest, AStablePeerThatFallsBehindMakesWayForTheNext) {
    subs.uploadSubStream = 0;
    subs.init(2);
    auto first = peer("first", stable);
    auto second = peer("second", stable);
    applied("feeding", 1);
    // Sub-stream 1 is ahead of both checks below, at 6802 and 8604, so the lag is that of
    // sub-stream 0 alone.
    subs.subStreams[1]->newestTimestamp = 9000;
    subs.subStreams[0]->newestTimestamp = 5000;
    session(first).take();
    subs.detectionCheck(5000 + 1802, false);
    // Sub-stream 0 has no peer of its own, so its lag counts against the first stable peer.
    EXPECT_EQ(first->timeoutCount, 1);
    EXPECT_EQ(stable.front(), second);
    EXPECT_EQ(stable.back(), first);
    EXPECT_EQ(
        session(first).take(),
        (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Pause, kAll, 0, false}}));
    // The new first plays everything but the sub-stream that has its own peer.
    EXPECT_EQ(session(second).take(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{
                                          {Request::Play, kAll, 0, false}, {Request::Pause, 1, 9000, true}}));
    EXPECT_EQ(posted, 1);

    // The only stable peer stays where it is.
    stable.remove(second);
    // 8604 is two periods past 5000. The time-out is counted again, but with no other peer to move
    // to, no request is sent.
    subs.detectionCheck(5000 + 2 * 1802, false);
    EXPECT_EQ(stable.size(), 1u);
    EXPECT_EQ(first->timeoutCount, 2);
    EXPECT_TRUE(session(first).take().empty());

    // With too many time-outs it is dropped, and with none left the CDN is asked again, at most every 5 s.
    first->timeoutCount = 4;
    first->lastTimeoutTime = clock;
    // Starts the 5 s wait now, so that the first refresh is also held to it.
    subs.lastCdnRefresh = clock;
    // Twelve steps of 1.9 s make 22.8 s. More than 5 s take three steps, 5.7 s, so there is room
    // for four refreshes at most, and three are required below.
    for (int step = 0; step < 12; ++step) {
        clock += 1900 * kMs;
        subs.schedule(false);
        EXPECT_EQ(armed, 1800);
    }
    EXPECT_TRUE(stable.empty());
    ASSERT_EQ(session(first).requests.size(), 1u);
    EXPECT_EQ(session(first).requests[0].type, uint32_t{Request::DropOutput});
    EXPECT_EQ(session(first).requests[0].media, nullptr);
    ASSERT_GE(refreshes.size(), 3u);
    // The clock less twelve steps is the moment the loop began, which is also the value given to
    // `lastCdnRefresh`.
    EXPECT_GT(refreshes[0] - (clock - 12 * 1900 * kMs), 5000 * kMs);
    for (size_t i = 1; i < refreshes.size(); ++i)
        EXPECT_GT(refreshes[i] - refreshes[i - 1], 5000 * kMs);
}

TEST_F(SubStreamsTest, UploadRequestsAreServedUpToTheLimitAndTheRestAreToldItIsTaken) {
    subs.uploadSubStream = 0;
    subs.init(2);
    auto a = peer("a", others);
    auto b = peer("b", others);
    auto c = peer("c", others);
    auto unannounced = peer("unannounced", others);
    for (const auto& p : {a, b, c})
        status(p, StreamControlEvent::Pending, 1);
    c->lastHelloTime = clock - 1;
    // This peer never announced a sub-stream, so its request takes no slot.
    status(unannounced, StreamControlEvent::Requested);
    EXPECT_TRUE(subs.uploadPeers.empty());
    clock += kMs;
    status(a, StreamControlEvent::Requested);
    // One of the two slots is still free, so there is nothing to tell the others yet.
    EXPECT_TRUE(session(c).take().empty());
    status(b, StreamControlEvent::Requested);
    EXPECT_EQ(subs.uploadPeers.size(), 2u);
    EXPECT_TRUE(a->uploading && b->uploading);
    // Reaching the limit tells the others it is taken.
    const std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>> taken = {{Request::Hello, 0, 0, false}};
    // Hello with the flag off means that the sub-stream is not to be had from here.
    EXPECT_EQ(session(c).take(), taken);
    // Asking although the slots are full gets the same answer again and no upload.
    status(c, StreamControlEvent::Requested);
    EXPECT_EQ(session(c).take(), taken);
    EXPECT_FALSE(c->uploading);

    // 4000000000 is beyond the range of a signed 32-bit number, so this fails if the timestamp
    // turns signed on its way.
    subs.upload(payload("video"), 0, 4000000000u);
    subs.upload(payload("audio"), 1, 20);
    for (const auto& p : {a, b}) {
        ASSERT_EQ(session(p).frames.size(), 2u);
        EXPECT_EQ(session(p).frames[0].bytes, "video");
        EXPECT_EQ(session(p).frames[0].timestamp, 4000000000u);
        EXPECT_EQ(session(p).frames[0].type, 9u);
        EXPECT_EQ(session(p).frames[1].type, 8u);
        // "video" and "audio" are 5 bytes each; the total below is 20 because both peers got them.
        EXPECT_EQ(p->totalSendBytes, 10);
    }
    EXPECT_EQ(uploaded, 20);

    // A peer that gives up, or whose session closes, frees its slot.
    status(a, StreamControlEvent::Stopped);
    EXPECT_FALSE(a->uploading);
    // Closing frees the upload slot as well. The result is -1 for b, which feeds no sub-stream.
    EXPECT_EQ(subs.onClosing(b->session), -1);
    EXPECT_TRUE(subs.uploadPeers.empty());
    status(c, StreamControlEvent::Requested);
    EXPECT_TRUE(c->uploading);
}

TEST_F(SubStreamsTest, ACandidateOfOurOwnUploadSubStreamIsNeverProbedOrApplied) {
    subs.uploadSubStream = 1;
    subs.init(2);
    auto own = peer("own", others);
    // Even a candidate already marked as passed must not be applied when its index is this node's
    // own.
    own->passed = true;
    status(own, StreamControlEvent::Available, 1);
    EXPECT_TRUE(subs.detectors.empty());
    EXPECT_EQ(subs.subStreams[1]->peer, nullptr);
    own->passed = false;
    // 200 s are longer than the retry delay, so time is no reason for the missing probe.
    clock += 200000 * kMs;
    subs.schedule(true);
    EXPECT_TRUE(subs.detectors.empty());
    // From then on what it says is ignored.
    status(own, StreamControlEvent::Requested);
    EXPECT_TRUE(subs.uploadPeers.empty());
    // The field still holds this node's own index, 1.
    EXPECT_EQ(own->totalSendPieces, 1);
}

TEST_F(SubStreamsTest, TheInvestigationKeepsCandidatesInCheck) {
    subs.uploadSubStream = 0;
    subs.init(3);
    auto cdn = peer("cdn", stable);
    // A candidate with too many time-outs is closed and forgotten.
    auto failing = peer("failing", others);
    // The same count that makes a stable peer drop out; a candidate is closed as well.
    failing->timeoutCount = 4;
    // A passed candidate whose data stopped 120 s ago is probed again instead of applied.
    auto stale = peer("stale", others);
    stale->subStreamIndex = 1;
    stale->available = true;
    stale->passed = true;
    // One millisecond more than the 120 s after which a pass no longer counts.
    stale->lastReceiveTime = clock - 120001 * kMs;
    // A recently passed one is applied.
    auto fresh = peer("fresh", others);
    fresh->subStreamIndex = 2;
    fresh->available = true;
    fresh->passed = true;
    fresh->lastReceiveTime = clock - kMs;
    subs.schedule(true);
    EXPECT_EQ(session(failing).closes, 1);
    EXPECT_EQ(std::count(others.begin(), others.end(), failing), 0);
    // The old pass is taken back before the new probe, so the candidate has to prove itself again.
    EXPECT_FALSE(stale->passed);
    ASSERT_EQ(subs.detectors.size(), 1u);
    EXPECT_EQ(subs.detectors.front()->peer, stale);
    EXPECT_EQ(subs.subStreams[2]->peer, fresh);
    // Sub-stream 1 is not paused: the stable peer goes on carrying it while the stale candidate is
    // being probed.
    EXPECT_EQ(session(cdn).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Pause, 2, 0, true}}));
}

TEST_F(SubStreamsTest, CandidatesHearOfTheUploadSubStreamOnceEveryTrackHoldsEnough) {
    subs.uploadSubStream = 0;
    subs.init(2);
    auto early = peer("early", others);
    // Nothing is cached yet, so the hello carries the flag as false.
    subs.onCandidateOpened(early->session);
    EXPECT_EQ(session(early).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Hello, 0, 0, false}}));
    // Ready once both tracks' caches reach three dispatch delays back.
    newest = 10000;
    // Three dispatch delays of 1800 ms are 5400 ms. Track 0 reaches back 5401 ms and is ready;
    // track 1 with exactly 5400 ms is not.
    oldest = {{0, 10000 - 5401}, {1, 10000 - 5400}};
    clock += 2000 * kMs;
    subs.schedule(false);
    // One bit for each track, starting with the lowest: 1 means that track 0 is ready and track 1
    // is not.
    EXPECT_EQ(subs.readyTrackMask, 1u);
    EXPECT_FALSE(subs.everyTrackReady());
    // One millisecond more of cached data is all that track 1 lacked.
    oldest[1] = 10000 - 5401;
    clock += 2000 * kMs;
    subs.schedule(false);
    EXPECT_TRUE(subs.everyTrackReady());
    auto late = peer("late", others);
    subs.onCandidateOpened(late->session);
    // A candidate that opens once all tracks are ready gets the offer with its first hello,
    // without waiting for the investigation.
    EXPECT_EQ(session(late).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Hello, 0, 0, true}}));
    // The investigation offers it to announced candidates, not again within the retry delay.
    early->subStreamIndex = 1;
    clock += 2000 * kMs;
    subs.schedule(true);
    // The clock stands still between the two calls, so the second falls within the retry delay and
    // adds no hello.
    subs.schedule(true);
    EXPECT_EQ(session(early).take(),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t, bool>>{{Request::Hello, 0, 0, true}}));
}

}  // namespace
