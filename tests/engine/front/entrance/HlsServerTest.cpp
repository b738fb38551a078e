#include "engine/front/entrance/HlsServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <tuple>

#include "EntranceTestSupport.h"
#include "engine/channels/base/SourceChannel.h"
#include "engine/download/HttpManager.h"
#include "engine/front/common/Base64.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/LocalFileCache.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/http/HttpConnection.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

using entrance_testing::get;
using entrance_testing::Reply;
using entrance_testing::ServerFixture;
namespace fs = std::filesystem;

std::string enc(const std::string& text) {
    return core::common::urlEncode(text);
}

// A folder with a play list of three small segments of distinct bytes.
fs::path makeFakeHls(const fs::path& folder) {
    fs::create_directories(folder);
    std::string list = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    for (int i = 0; i < 3; ++i) {
        std::string name = "s" + std::to_string(i) + ".ts";
        std::string bytes(1000 + i * 100, '\0');
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>((j * 7 + i) % 251);
        testing_support::writeFile(folder / name, bytes);
        list += "#EXTINF:2.0,\n" + name + "\n";
    }
    list += "#EXT-X-ENDLIST\n";
    testing_support::writeFile(folder / "index.m3u8", list);
    return folder;
}

class HlsServerTest : public ::testing::Test {
  protected:
    HlsServerTest() : home_(false), fixture_(home_.path() / "data", home_.path() / "downloads") {
        fs::create_directories(home_.path() / "data");
        fs::create_directories(home_.path() / "downloads");
    }

    uint16_t port() const { return fixture_.port(); }
    fs::path data() const { return home_.path() / "data"; }
    fs::path downloads() const { return home_.path() / "downloads"; }
    std::string playTarget(const fs::path& folder) const {
        return "/play?enc=raw&url=" + enc("test-hls:" + folder.string());
    }

    // Waits (on a condition, with a generous bound so a fault fails rather than hangs) until the
    // server holds exactly `count` parked requests.
    void waitForParked(size_t count) {
        size_t parked = 0;
        ASSERT_TRUE(testing_support::pollUntil([&] {
            fixture_.onServiceThread([&] { parked = fixture_.server().notifierCount(); });
            return parked == count;
        })) << "parked "
            << parked << ", expected " << count;
    }

    testing_support::TempHome home_;
    ServerFixture fixture_;
};

TEST_F(HlsServerTest, EveryApiPathAnswersWithItsText) {
    struct Case {
        std::string target;
        int status;
        std::string body;  // a text the body must contain
    };
    const Case cases[] = {
        {"/state/ok", 200, "OK"},
        {"/state/all", 404, "NOT FOUND"},
        {"/state/list", 404, "NOT FOUND"},
        {"/state/resource", 404, "NOT FOUND"},
        {"/state/config", 200, "\"disable_proxy\" : false"},
        {"/state/current", 200, "\"type\":\"current\""},
        {"/state/current?vrn=1", 200, "\"buildTime\":\"Mar 31 2016 11:17:31\""},
        {"/state/downloads?format=xml", 200, "\"type\":\"downloads\""},
        {"/state/current?vrn=1&needCurrentProcess=1", 200, "\"process\":{"},
        {"/state/current?vrn=1&needNetworkList=true", 200, "\"networks\":["},
        // Other programs' command lines are no business of a local client.
        {"/state/current?vrn=1&needProcessList=1", 200, "\"processes\":[]"},
        {"/report/common?vrn=1&needProcessList=1", 200, "\"processes\":[]"},
        {"/state/play?enc=raw&url=nothing", 404, ""},
        {"/play/stop?enc=raw&url=nothing", 404, "404 - Channel Close Failed"},
        {"/play/pause?enc=raw&url=nothing", 404, "404 - Channel Pause Failed"},
        {"/play/resume?enc=raw&url=nothing", 404, "404 - Channel Resume Failed"},
        {"/play/cache?key=never", 404, "Cache Not Found"},
        {"/play/caches/never?key=never", 404, "Cache Not Found"},
        {"/play/slice?id=none&segment=1", 404, ""},
        {"/play/slices/1.ts?id=none&segment=1", 404, ""},
        {"/play/slices", 404, "404 - Page Not Found"},
        {"/PLAY", 404, "404 - Page Not Found"},
        {"/play/", 404, "404 - Page Not Found"},
        {"/play/file", 404, "404 - Page Not Found"},
        {"/play/local", 403, ""},
        {"/play?enc=raw&url=nothing", 400, "400 - play address without scheme"},
        {"/control/params", 200, "{\"errorCode\":0,\"errorDetails\":\"\"}"},
        {"/crossdomain.xml", 200, "<allow-access-from domain=\"127.0.0.1\" />"},
        {"/show-player", 200, "src='/play?enc=raw&url="},
        {"/show-console", 200, "<title>VRN Console</title>"},
        {"/vrn", 200, "?host=127%2E0%2E0%2E1"},
        {"/log/pipe", 200, "[]"},
        {"/log/text", 200, ""},
        {"/report/traffic", 200, "\"info\":\"Version is not supported\""},
        {"/report/traffic?vrn=1&enc=raw&url=nothing", 200, "channel not found, url(nothing)"},
        {"/report/common", 200, "\"errorcode\":\"-1\""},
        {"/report/common?vrn=1", 200, "\"enviroment\""},
        {"/report/error?enc=raw&url=nothing", 404, "\"errorDetails\":\"Channel Not found\""},
        {"/download/offline", 200, "{}"},
        {"/download/online", 200, "{}"},
        {"/download/pause?taskid=none", 200, "{\"state\":{\"code\":0,\"msg\":\" failed\"}}"},
        {"/download/deleteall", 200, "\" failed\""},
        {"/download/readd?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fb&filepath=x.mp4", 200,
         "{\"state\":{\"code\":1,"},
        {"/download/prefer?taskid=" + core::common::md5Hex("x.mp4", false), 200, "\" successes\""},
        {"/download/up?taskid=none", 200, "\" failed\""},
        {"/download/down?taskid=none", 200, "\" failed\""},
        {"/download/resume?taskid=none", 200, "\" failed\""},
        {"/download/remove?taskid=none", 200, "\" failed\""},
        {"/download/delete?taskid=" + core::common::md5Hex("x.mp4", false), 200, "\" successes\""},
        {"/download/startDownload", 200, "'start' is disabled "},
        {"/download/stopDownload", 200, "'stop' is disabled"},
        {"/download/unknown", 404, "404 - Page Not Found"},
        {"/support/state", 200, "\"errorCode\":14"},
        {"/support/stop", 200, "{\"errorCode\":0}"},
        {"/speed/result?format=json", 200, "\"items\":[]"},
        {"/speed/stop", 200, "{\"result\":\"success\"}"},
        {"/stream/live.ts", 400, "400 - play address missing"},
    };
    for (const auto& c : cases) {
        Reply reply = get(port(), c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_NE(reply.body.find(c.body), std::string::npos) << c.target << " -> " << reply.body;
    }
    EXPECT_EQ(get(port(), "/speed/result").header("Content-Type"), "text/xml");
    EXPECT_EQ(get(port(), "/crossdomain.xml").body.find("domain=\"*\""), std::string::npos);
    EXPECT_TRUE(get(port(), "/state/ok").header("Access-Control-Allow-Origin") != "*");
}

TEST_F(HlsServerTest, MalformedAndHostileRequestsGetErrorsNeverACrash) {
    fs::create_directories(data() / "media");
    testing_support::writeFile(data() / "media" / "ok.ts", "tsdata");
    fs::create_directories(home_.path() / "outside");
    testing_support::writeFile(home_.path() / "outside" / "secret.ts", "secret");
    fs::create_symlink(home_.path() / "outside", data() / "link");
    // Folders beside the allowed ones whose names only begin like theirs.
    fs::create_directories(home_.path() / "data-other");
    testing_support::writeFile(home_.path() / "data-other" / "x.ts", "secret");
    fs::create_directories(home_.path() / "downloads-other");
    testing_support::writeFile(home_.path() / "downloads-other" / "x.ts", "secret");
    testing_support::writeFile(data() / "vrn.log", "secret log lines");
    // Links that stay inside the folder, relative and absolute, and a FIFO that must not block a read.
    fs::create_symlink("media/ok.ts", data() / "inner.ts");
    fs::create_symlink(data() / "media" / "ok.ts", data() / "absolute.ts");
    ASSERT_EQ(::mkfifo((data() / "pipe.ts").c_str(), 0600), 0);
    std::string huge(60000, 'a');
    struct Case {
        std::string request;
        int status;  // 0: the connection is closed without a reply
    };
    auto simple = [this](const std::string& target, const std::string& headers = "") {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n" + headers +
               "Connection: close\r\n\r\n";
    };
    const Case cases[] = {
        {simple("/play"), 400},
        {simple("/play?enc=bogus&url=%zz%"), 400},
        {simple("/play?enc=defb64&url=notdeflate"), 400},
        {simple("/play?url=" + huge), 400},
        {simple("/play/slices/1.ts?id=zzz&segment=abc"), 404},
        {simple("/nope"), 404},
        {simple("/play/locals/a.ts?file=" + enc("/etc/passwd")), 403},
        {simple("/play/locals/a.ts?file=" + enc("/etc/hosts.ts")), 403},
        {simple("/play/locals/a.ts?file=" + enc((data() / ".." / "outside" / "secret.ts").string())), 403},
        {simple("/play/locals/a.ts?file=" + enc((data() / "link" / "secret.ts").string())), 403},
        {simple("/play/locals/a.ts?file=" + enc((home_.path() / "data-other" / "x.ts").string())), 403},
        {simple("/play/locals/a.ts?file=" + enc((home_.path() / "downloads-other" / "x.ts").string())), 403},
        {simple("/play/locals/a.ts?file=ok.ts"), 403},
        {simple("/play/locals/a.ts?file=" + enc((data() / "media" / "missing.ts").string())), 404},
        {simple("/play/locals/a.ts?file=" + enc((data() / "inner.ts").string())), 200},
        {simple("/play/locals/a.ts?file=" + enc((data() / "absolute.ts").string())), 200},
        {simple("/play/locals/a.ts?file=" + enc((data() / "pipe.ts").string())), 404},
        {simple("/play/locals/a.ts?file=" + enc((data() / "media" / ".." / "media" / "ok.ts").string())),
         403},
        {simple("/play/locals/a.ts"), 403},
        // The system reads a path up to a NUL: the extension after it is not the file's.
        {simple("/play/locals/a.ts?file=" + enc((data() / "vrn.log").string()) + "%00.ts"), 400},
        {simple("/play/locals/a.ts?file=" + enc((data() / "media" / "ok.ts").string()) + "%0A"), 400},
        // A type that would end the reply head and start the attacker's own.
        {simple("/play/locals/a.ts?mime=text%2Fhtml%0D%0ASet-Cookie%3A%20x&file=" +
                enc((data() / "media" / "ok.ts").string())),
         400},
        {simple("/play/caches/k?key=k&mime=text%2Fhtml%0D%0ASet-Cookie%3A%20x"), 400},
        {simple("/play/locals/a.m3u8?file=" + enc((data() / "media" / "ok.ts").string())), 200},
        {simple("/download/add?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fb&filepath=" + enc("/etc/cron.d/x")),
         200},
        // A second Host leaves open whom the request is for.
        {simple("/state/ok", "Host: evil.example\r\n"), 400},
        {"GET /state/ok HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n", 403},
        {simple("/state/ok", "Origin: http://evil.example\r\n"), 403},
        // A sandboxed frame or a file: page.
        {simple("/state/ok", "Origin: null\r\n"), 403},
        {simple("/state/ok", "Origin: http://localhost:8080\r\n"), 200},
        {"GARBAGE\r\n\r\n", 0},
        {"GET /state/ok?" + std::string(200000, 'q') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        Reply reply = entrance_testing::exchange(port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 160);
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
        EXPECT_EQ(reply.head.find("Set-Cookie"), std::string::npos);
        ASSERT_EQ(get(port(), "/state/ok").body, "OK") << "after " << c.request.substr(0, 160);
    }
    Reply refused = get(
        port(), "/download/add?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fb&filepath=" + enc("/etc/cron.d/x"));
    EXPECT_NE(refused.body.find("\"code\":-4"), std::string::npos);
    EXPECT_EQ(get(port(), "/state/downloads").body.find("cron"), std::string::npos);
}

TEST_F(HlsServerTest, PlaysAFolderChannelThroughPlayAndSlices) {
    fs::path folder = makeFakeHls(data() / "hls");
    Reply list = get(port(), playTarget(folder));
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.header("Content-Type"), "application/x-mpegURL");
    std::string id = core::common::md5Hex("test-hls:" + folder.string(), false);
    EXPECT_NE(list.body.find("/play/slices/1.ts?id=" + id + "&segment=1"), std::string::npos);

    // Base64 without "enc" names the same channel; a local play address is unwrapped.
    std::string b64 = core::common::base64Encode("test-hls:" + folder.string());
    EXPECT_EQ(get(port(), "/play?url=" + enc(b64)).body, list.body);
    std::string local = "http://127.0.0.1:" + std::to_string(port()) + "/play?url=" + enc(b64);
    EXPECT_EQ(get(port(), "/play?enc=raw&url=" + enc(local)).body, list.body);
    EXPECT_EQ(fixture_.channels.size(), 1u);

    Reply segment = get(port(), "/play/slices/1.ts?id=" + id + "&segment=1");
    EXPECT_EQ(segment.status, 200);
    EXPECT_EQ(segment.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(segment.body, testing_support::readFile(folder / "s1.ts"));

    Reply range = get(port(), "/play/slices/1.ts?id=" + id + "&segment=1", "Range: bytes=100-199\r\n");
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.header("Content-Range"), "bytes 100-199/1100");
    EXPECT_EQ(range.body, testing_support::readFile(folder / "s1.ts").substr(100, 100));

    EXPECT_EQ(get(port(), "/play/slices/9.ts?id=" + id + "&segment=9").status, 404);

    Reply state =
        get(port(), "/state/play?vrn=1&seekpos=2.5&enc=raw&url=" + enc("test-hls:" + folder.string()));
    EXPECT_EQ(state.status, 200);
    EXPECT_NE(state.body.find("\"errorCode\":0"), std::string::npos);
    int64_t seek = 0;
    fixture_.onServiceThread([&] { seek = fixture_.channels[0]->lastSeek; });
    EXPECT_EQ(seek, 2500);

    std::string url = "&enc=raw&url=" + enc("test-hls:" + folder.string());
    EXPECT_EQ(get(port(), "/play/pause?buffer=1" + url).body, "Pause OK");
    EXPECT_EQ(get(port(), "/play/resume?x=1" + url).body, "Resume OK");
    EXPECT_EQ(get(port(), "/play/stop?x=1" + url).body, "Stop OK");
    EXPECT_EQ(get(port(), "/play/stop?x=1" + url).status, 404);

    // A segment request that names its address reopens the closed channel.
    Reply reopened = get(port(), "/play/slices/0.ts?id=" + id + "&segment=0" + url);
    EXPECT_EQ(reopened.body, testing_support::readFile(folder / "s0.ts"));
}

TEST_F(HlsServerTest, ParkedRequestsAreAnsweredWhenTheChannelReports) {
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    fixture_.onServiceThread([&] {
        channel->hold(2);
        channel->holdPlayList();
    });
    std::string segmentTarget = "/play/slices/2.ts?id=" + channel->id + "&segment=2";
    auto segment =
        std::async(std::launch::async, [&] { return get(port(), segmentTarget, "Range: bytes=-200\r\n"); });
    auto list = std::async(std::launch::async, [&] { return get(port(), playTarget(folder)); });
    waitForParked(2);
    fixture_.onServiceThread([&] {
        channel->release(2);
        channel->releasePlayList();
    });
    Reply segmentReply = segment.get();
    EXPECT_EQ(segmentReply.status, 206);
    EXPECT_EQ(segmentReply.header("Content-Range"), "bytes 1000-1199/1200");
    EXPECT_EQ(segmentReply.body, testing_support::readFile(folder / "s2.ts").substr(1000));
    Reply listReply = list.get();
    EXPECT_EQ(listReply.status, 200);
    EXPECT_NE(listReply.body.find("#EXTM3U"), std::string::npos);
    waitForParked(0);
    EXPECT_EQ(fixture_.server().notifierCount(), 0u);
}

TEST_F(HlsServerTest, AParkedSegmentTheChannelCannotDeliverIsAnsweredWithAGatewayError) {
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    struct Case {
        bool answered;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {true, 502, "502 - Segment not delivered by the CDN"},
        {false, 504, "504 - No answer in time from the CDN"},
    };
    for (const auto& c : cases) {
        fixture_.onServiceThread([&] { channel->hold(1); });
        auto reply = std::async(std::launch::async, [&] {
            return get(port(), "/play/slices/1.ts?id=" + channel->id + "&segment=1");
        });
        waitForParked(1);
        // Another segment's failure leaves the request waiting.
        fixture_.onServiceThread([&] { channel->failSegment(2, c.answered); });
        EXPECT_EQ(fixture_.server().notifierCount(), 1u);
        fixture_.onServiceThread([&] { channel->failSegment(1, c.answered); });
        Reply answer = reply.get();
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        waitForParked(0);
        fixture_.onServiceThread([&] { channel->release(1); });
    }
}

TEST_F(HlsServerTest, ASegmentFailingAfterPartOfItWasSentEndsTheConnection) {
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    fixture_.onServiceThread([&] {
        channel->setPieceSize(400);
        channel->holdPieces(1, 1);
    });
    auto reply = std::async(std::launch::async, [&] {
        return get(port(), "/play/slices/1.ts?id=" + channel->id + "&segment=1");
    });
    waitForParked(1);
    fixture_.onServiceThread([&] { channel->failSegment(1, true); });
    Reply cut = reply.get();
    // The status went with the first piece; only the end of the connection can tell the player now.
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.body, testing_support::readFile(folder / "s1.ts").substr(0, 400));
    waitForParked(0);
}

TEST_F(HlsServerTest, IdleParkedRequestsStartAFarDownloadThenTimeOut) {
    // A restarted server keeps its maintenance tick.
    bool restarted = false;
    fixture_.onServiceThread([&] { restarted = fixture_.server().restart(); });
    ASSERT_TRUE(restarted);
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    fixture_.onServiceThread([&] { channel->hold(1); });
    auto reply = std::async(std::launch::async, [&] {
        return get(port(), "/play/slices/1.ts?id=" + channel->id + "&segment=1");
    });
    waitForParked(1);
    // The player has been silent for 250 s: past four fifths of the limit, not yet at the limit.
    auto idleFor = [&](int64_t seconds) {
        fixture_.onServiceThread([&] {
            for (auto& connection : fixture_.server().connections)
                connection->lastActiveTime = core::common::getSystemUptime() - seconds * 1000000;
        });
    };
    idleFor(250);
    // The sweeps run on the server's 5-second tick; the test waits for their effect.
    ASSERT_TRUE(testing_support::pollUntil([&] {
        int64_t from = -1;
        fixture_.onServiceThread([&] { from = channel->farDownloadFrom; });
        return from >= 0;
    }));
    EXPECT_EQ(fixture_.server().notifierCount(), 1u);
    idleFor(301);
    Reply cut = reply.get();
    EXPECT_EQ(cut.status, 0);
    waitForParked(0);
    fixture_.onServiceThread([&] { EXPECT_EQ(channel->farDownloadFrom, 1); });
}

TEST_F(HlsServerTest, NumbersOutsideTheirRangeAreRefusedOrIgnoredNeverConverted) {
    fs::path folder = makeFakeHls(data() / "hls");
    const std::string address = "test-hls:" + folder.string();
    ASSERT_EQ(get(port(), playTarget(folder) + "&tagtime=99999999999999").status, 200);
    auto channel = fixture_.channels.at(0);
    const std::string state = "/state/play?vrn=1&enc=raw&url=" + enc(address) + "&seekpos=";
    struct Case {
        std::string target;
        int status;
    };
    const Case cases[] = {
        {state + "1e300", 400},
        {state + "-1e300", 400},
        {state + "nan", 400},
        {state + "inf", 400},
        {state + "later", 400},
        {"/play/slices/1.ts?id=" + channel->id + "&segment=99999999999999999999", 404},
        {"/play/slices/1.ts?id=" + channel->id + "&segment=-9223372036854775808", 404},
        {"/log/pipe?limit=99999999999&id=-99999999999999999999&time=X" + std::string(40, 'F'), 200},
        {"/speed/result?format=json&size=1e300", 200},
        {"/control/params?enviroment.downloadSpeedRatio=nan&log.level=99999999999", 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get(port(), c.target).status, c.status) << c.target;
        fixture_.onServiceThread([&] { EXPECT_EQ(channel->lastSeek, -1) << c.target; });
    }
    EXPECT_EQ(get(port(), state + "12.5").status, 200);
    fixture_.onServiceThread([&] { EXPECT_EQ(channel->lastSeek, 12500); });
}

TEST_F(HlsServerTest, WaitingPlayersOfAReplacedChannelGetAStatus) {
    fs::path first = makeFakeHls(data() / "one");
    fs::path second = makeFakeHls(data() / "two");
    ASSERT_EQ(get(port(), playTarget(first)).status, 200);
    auto channel = fixture_.channels.at(0);
    fixture_.onServiceThread([&] { channel->holdPlayList(); });
    auto waiting = std::async(std::launch::async, [&] { return get(port(), playTarget(first)); });
    waitForParked(1);
    // One channel at a time: the second play closes the first under its waiting player.
    ASSERT_EQ(get(port(), playTarget(second)).status, 200);
    Reply replaced = waiting.get();
    EXPECT_EQ(replaced.status, 503);
    EXPECT_EQ(replaced.body, "503 - Channel closed before it answered");
    waitForParked(0);
}

TEST_F(HlsServerTest, AChannelAnswerThatWouldBreakTheHeadIsNotPassedOn) {
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    for (const auto& [code, reason, body] :
         {std::tuple{200, std::string("OK\r\nX-Injected: 1"), std::string("#EXTM3U\n")},
          std::tuple{302, std::string("Moved"), std::string("http://a/\r\nX-Injected: 1")}}) {
        fixture_.onServiceThread([&, code = code, reason = reason, body = body] {
            channel->answerCode = code;
            channel->answerReason = reason;
            channel->answerBody = body;
        });
        Reply reply = get(port(), playTarget(folder));
        EXPECT_EQ(reply.status, 502) << code;
        EXPECT_EQ(reply.head.find("X-Injected"), std::string::npos) << reply.head;
    }
}

// The signing secrets shared with the play service come from the start values; pairs without a key or an
// id are left out, and a start without them keeps what the engine had.
TEST_F(HlsServerTest, TheSigningSecretsAreSettings) {
    using logic::base::SourceChannel;
    using logic::base::StreamKeyTable;
    const auto suffix = SourceChannel::signatureSuffix;
    const auto keys = StreamKeyTable::settingKeys;
    const auto defaultKey = StreamKeyTable::settingDefaultKey;
    json::Value config(json::objectValue);
    config["logic.channel.signatureSuffix"] = json::Value("deployment-suffix");
    config["logic.channel.streamDefaultKey"] = json::Value("other-key");
    config["logic.channel.streamKeys"] = json::Value("7:seven,:none,8:,9:nine:x");
    fixture_.onServiceThread([&] {
        fixture_.server().configure(config);
        fixture_.server().configure(json::Value(json::objectValue));
    });
    EXPECT_EQ(SourceChannel::signatureSuffix, "deployment-suffix");
    EXPECT_EQ(StreamKeyTable::settingDefaultKey, "other-key");
    EXPECT_EQ(StreamKeyTable::settingKeys,
              (std::map<std::string, std::string>{{"7", "seven"}, {"9", "nine:x"}}));
    SourceChannel::signatureSuffix = suffix;
    StreamKeyTable::settingKeys = keys;
    StreamKeyTable::settingDefaultKey = defaultKey;
}

TEST_F(HlsServerTest, AFullManagerMakesRoomForPlayButNotForSegments) {
    struct Case {
        int configured;
        int capacity;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 10}, Case{25, 10}, Case{1, 1}}) {
        json::Value config(json::objectValue);
        config["logic.channel.channelCapacity"] = json::Value(c.configured);
        int capacity = 0;
        fixture_.onServiceThread([&] {
            fixture_.server().configure(config);
            capacity = fixture_.server().channels().capacity;
        });
        EXPECT_EQ(capacity, c.capacity) << c.configured;
    }
    fs::path first = makeFakeHls(data() / "one");
    fs::path second = makeFakeHls(data() / "two");
    ASSERT_EQ(get(port(), playTarget(first)).status, 200);
    ASSERT_EQ(get(port(), playTarget(second)).status, 200);
    std::string firstId = core::common::md5Hex("test-hls:" + first.string(), false);
    // The first channel made room for the second; a segment request may not evict in turn.
    Reply segment = get(port(), "/play/slices/0.ts?id=" + firstId +
                                    "&segment=0&enc=raw&url=" + enc("test-hls:" + first.string()));
    EXPECT_EQ(segment.status, 404);
    EXPECT_NE(segment.head.find("Channel Not Found"), std::string::npos);
    size_t open = 0;
    fixture_.onServiceThread([&] { open = fixture_.server().channels().channelCount(); });
    EXPECT_EQ(open, 1u);
}

TEST_F(HlsServerTest, TrafficReportBuildsItsFieldText) {
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    fixture_.onServiceThread([&] {
        json::Value fields(json::objectValue);
        fields["totalDuration"] = json::Value(125000);
        fields["canBufferedLength"] = json::Value(9999);
        fields["p2pGroupId"] = json::Value("g&1");
        fields["reportTraffic"]["downloadSizeFromCdn"] = json::Value(4096);
        fields["reportTraffic"]["avgRtmfpSessions"] = json::Value(-5);
        fields["reportTraffic"]["cloads"] = json::Value("&cl=1");
        fields["context"]["streamId"] = json::Value("s=1");
        fields["context"]["addtionalParam2"] = json::Value("two");
        channel->reportFields = fields;
        fixture_.enviroment().hlsServerPort = 6990;
    });
    std::string url = "&enc=raw&url=" + enc("test-hls:" + folder.string());
    Reply reply = get(port(), "/report/traffic?vrn=1" + url);
    EXPECT_EQ(reply.status, 200);
    json::Value body;
    ASSERT_TRUE(body.parse(reply.body)) << reply.body;
    EXPECT_EQ(body["errorcode"].asString(), "0");
    std::string text = body["channel"]["reportUrl"].asString();
    for (const char* part : {"csize=4096&", "dnode=-1&", "dur=125&", "cabl=9&", "gid=g&1&", "sid=s=1&",
                             "p2=two&", "ver=vrn.1.0.22&", "vrnport=6990&", "&wrip=&wrport=&cl=1"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    EXPECT_EQ(text.find("p1="), std::string::npos) << text;
    EXPECT_EQ(text.rfind("appid=", 0), 0u) << text;
    EXPECT_FALSE(body["channel"].isMember("reportTraffic"));
    EXPECT_FALSE(body["channel"].isMember("context"));
    json::Value kept;
    ASSERT_TRUE(kept.parse(get(port(), "/report/traffic?vrn=1&traffic=1&context=1" + url).body));
    EXPECT_TRUE(kept["channel"].isMember("reportTraffic"));
    EXPECT_TRUE(kept["channel"].isMember("context"));
}

TEST_F(HlsServerTest, PartialSegmentsAreStreamedPieceByPiece) {
    fs::path folder = makeFakeHls(data() / "hls");
    ASSERT_EQ(get(port(), playTarget(folder)).status, 200);
    auto channel = fixture_.channels.at(0);
    std::string bytes = testing_support::readFile(folder / "s2.ts");
    std::string target = "/play/slices/2.ts?id=" + channel->id + "&segment=2";
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    const Case cases[] = {
        {"", 200, "", bytes},
        {"Range: bytes=600-\r\n", 206, "bytes 600-1199/1200", bytes.substr(600)},
        {"Range: bytes=100-450\r\n", 206, "bytes 100-450/1200", bytes.substr(100, 351)},
    };
    for (const auto& c : cases) {
        // Three pieces of 400 bytes; only the first is there when the player asks.
        fixture_.onServiceThread([&] {
            channel->setPieceSize(400);
            channel->holdPieces(2, 1);
        });
        auto reply = std::async(std::launch::async, [&] { return get(port(), target, c.range); });
        waitForParked(1);
        fixture_.onServiceThread([&] { channel->completePiece(2); });
        fixture_.onServiceThread([&] { channel->completePiece(2); });
        Reply answer = reply.get();
        EXPECT_EQ(answer.status, c.status) << c.range;
        EXPECT_EQ(answer.header("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(answer.header("Content-Length"), std::to_string(c.body.size())) << c.range;
        EXPECT_TRUE(answer.body == c.body) << c.range;
        waitForParked(0);
    }
}

TEST_F(HlsServerTest, ServesLocalPlayListsRewritten) {
    fs::path folder = data() / "a" / "b";
    fs::create_directories(folder);
    testing_support::writeFile(folder / "index.m3u8",
                               "#EXTM3U\nseg1.ts\n  /abs/seg2.ts \n\nhttp://cdn.example/x.ts\n");
    Reply reply = get(port(), "/play/locals/index.m3u8?file=" + enc((folder / "index.m3u8").string()));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/x-mpegURL");
    std::string expected = "#EXTM3U\r\n/play/locals/1.ts?file=" + enc((folder / "seg1.ts").string()) +
                           "\r\n/play/locals/2.ts?file=" + enc("/abs/seg2.ts") +
                           "\r\n\r\nhttp://cdn.example/x.ts\r\n";
    EXPECT_EQ(reply.body, expected);
    // The segment named outside the allowed folders is refused when it is asked for.
    EXPECT_EQ(get(port(), "/play/locals/2.ts?file=" + enc("/abs/seg2.ts")).status, 403);

    testing_support::writeFile(downloads() / "seg.ts", "segment-bytes");
    Reply segment =
        get(port(), "/play/locals/1.ts?mime=video%2FMP2T&file=" + enc((downloads() / "seg.ts").string()));
    EXPECT_EQ(segment.status, 200);
    EXPECT_EQ(segment.header("Content-Type"), "video/MP2T");
    EXPECT_EQ(segment.body, "segment-bytes");
}

TEST_F(HlsServerTest, SmallLocalFilesAnswerWholeByRangeAndAfterARewrite) {
    testing_support::writeFile(data() / "small.ts", "0123456789");
    std::string target = "/play/locals/small.ts?file=" + enc((data() / "small.ts").string());
    for (int round = 0; round < 2; ++round) {
        Reply whole = get(port(), target);
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
        EXPECT_EQ(whole.body, "0123456789");
        Reply part = get(port(), target, "Range: bytes=2-4\r\n");
        EXPECT_EQ(part.status, 206);
        EXPECT_EQ(part.header("Content-Range"), "bytes 2-4/10");
        EXPECT_EQ(part.body, "234");
    }
    // Rewritten in place with as many bytes: the new contents are served, never the ones read before.
    testing_support::writeFile(data() / "small.ts", "abcdefghij");
    EXPECT_EQ(get(port(), target).body, "abcdefghij");
    EXPECT_EQ(get(port(), target, "Range: bytes=-3\r\n").body, "hij");
}

// A small file kept in memory is answered from there only while its path still leads to the very file
// it was read from: a folder swapped for a link to elsewhere, or a file renamed over it with the same
// size and times, is looked at afresh.
TEST_F(HlsServerTest, AKeptLocalFileIsServedOnlyWhileItsPathLeadsToTheSameFile) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto write = [&](const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        testing_support::writeFile(file, bytes);
        // Old enough to be kept: a file changed within the last seconds is read afresh each time.
        fs::last_write_time(file, past);
    };
    write(data() / "media" / "kept.ts", "kept-bytes");
    write(home_.path() / "outside" / "kept.ts", "secret-123");
    write(data() / "fresh" / "kept.ts", "fresh-byte");
    // Only a file whose change time has settled is kept at all; that time cannot be set back.
    struct stat info {};
    ASSERT_EQ(::stat((data() / "fresh" / "kept.ts").c_str(), &info), 0);
    while (std::time(nullptr) <= info.st_ctim.tv_sec + core::entrance::LocalFileCache::kSettleSeconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string target = "/play/locals/kept.ts?file=" + enc((data() / "media" / "kept.ts").string());
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(get(port(), target).body, "kept-bytes");

    fs::rename(data() / "media", data() / "media.old");
    fs::create_symlink(home_.path() / "outside", data() / "media");
    Reply swapped = get(port(), target);
    EXPECT_EQ(swapped.status, 403);
    EXPECT_EQ(swapped.body.find("secret"), std::string::npos);

    fs::remove(data() / "media");
    fs::rename(data() / "media.old", data() / "media");
    EXPECT_EQ(get(port(), target).body, "kept-bytes");
    fs::rename(data() / "fresh" / "kept.ts", data() / "media" / "kept.ts");
    EXPECT_EQ(get(port(), target).body, "fresh-byte");
}

// Files above the in-memory size go from the file to the socket: whole, by range from any offset, and
// always the file's current contents.
TEST_F(HlsServerTest, LocalFilesAboveTheMemorySizeAnswerWholeByRangeAndAfterARewrite) {
    const size_t size = core::entrance::HlsServer::kLocalCacheEntryBytes * 3 + 5;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    testing_support::writeFile(data() / "medium.ts", bytes);
    std::string target = "/play/locals/medium.ts?file=" + enc((data() / "medium.ts").string());
    Reply whole = get(port(), target);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Length"), std::to_string(size));
    EXPECT_TRUE(whole.body == bytes);
    Reply part = get(port(), target, "Range: bytes=70001-170000\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.header("Content-Range"), "bytes 70001-170000/" + std::to_string(size));
    EXPECT_TRUE(part.body == bytes.substr(70001, 100000));
    Reply beyond = get(port(), target, "Range: bytes=" + std::to_string(size + 10) + "-\r\n");
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.header("Content-Range"), "bytes */" + std::to_string(size));
    EXPECT_EQ(beyond.body, "");
    std::reverse(bytes.begin(), bytes.end());
    testing_support::writeFile(data() / "medium.ts", bytes);
    EXPECT_TRUE(get(port(), target).body == bytes);
}

TEST_F(HlsServerTest, LargeLocalFilesAreStreamedWholeOrByRange) {
    // Past the 50 MiB a local file is read up to at once.
    const int64_t readLimit = 52428800;
    const int64_t size = readLimit + 3 * 1048576 + 7;
    std::string bytes(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < bytes.size(); i += 4096)
        bytes[i] = static_cast<char>(i / 4096);
    testing_support::writeFile(data() / "big.mp4", bytes);
    std::string target = "/play/locals/big.mp4?file=" + enc((data() / "big.mp4").string());
    Reply whole = get(port(), target);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Length"), std::to_string(size));
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_TRUE(whole.body == bytes);

    int64_t first = readLimit - 10;
    Reply tail = get(port(), target, "Range: bytes=" + std::to_string(first) + "-\r\n");
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.header("Content-Range"),
              "bytes " + std::to_string(first) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    EXPECT_TRUE(tail.body == bytes.substr(static_cast<size_t>(first)));
}

TEST_F(HlsServerTest, CachedDataIsServedByKey) {
    fixture_.onServiceThread([&] { fixture_.enviroment().keyDataCache["k1"] = {1, "#EXTM3U\n"}; });
    Reply plain = get(port(), "/play/caches/k1.m3u8?key=k1");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.header("Content-Type"), "text/plain");
    EXPECT_EQ(plain.body, "#EXTM3U\n");
    EXPECT_EQ(get(port(), "/play/cache?key=k1&mime=application%2Fx-mpegURL").header("Content-Type"),
              "application/x-mpegURL");
    std::string local = "http://127.0.0.1:" + std::to_string(port()) + "/play/caches/k1.m3u8?key=k1";
    EXPECT_EQ(get(port(), "/play/stop?enc=raw&url=" + enc(local)).status, 404);
    EXPECT_EQ(get(port(), "/play/cache?key=k1").status, 404);
}

TEST_F(HlsServerTest, ControlParamsApplyEachSettingOnItsOwn) {
    struct Case {
        std::string query;
        std::string expected;  // a text the reply must contain
    };
    const Case cases[] = {
        {"hls.notifyMaxSleepTime=120000000", "\"hls.notifyMaxSleepTime\":120000000"},
        {"hls.notifyMaxSleepTime=60000000", "\"hls.notifyMaxSleepTime\":120000000"},
        {"enviroment.downloadParallelCount=word", "\"enviroment.downloadParallelCount\":1"},
        {"enviroment.downloadSaveMetaStateInterval=0", "\"enviroment.downloadSaveMetaStateInterval\":30"},
        {"enviroment.p2pEnabled=true", "\"enviroment.p2pEnabled\":true"},
        {"enviroment.p2pEnabled=yes", "\"enviroment.p2pEnabled\":false"},
        {"enviroment.protocolCdnDisabled=true", "\"enviroment.protocolCdnDisabled\":false"},
        {"enviroment.customContextParams=%7Bbad", "\"errorCode\":2"},
        // The details name where the text stopped making sense, as the reader reports it.
        {"enviroment.customContextParams=%7Bbad",
         "\"errorDetails\":\"Parse custom context json parameters failed: * Line 1, Column 2\\n"},
        {"enviroment.customMediaParams=%5B1%202%5D",
         "\"errorDetails\":\"Parse custom media json parameters failed: * Line 1, Column 4\\n"},
        {"a.unknown=1&gslb.tss=x", "\"errorDetails\":\"Key(a.unknown) not supported yet\""},
        {"a.unknown=1&gslb.tss=x", "\"gslb.tss\":\"x\""},
        {"network.proxy=http%3A%2F%2F10.0.0.9%3A3128", "\"errorCode\":21"},
    };
    for (const auto& c : cases) {
        Reply reply = get(port(), "/control/params?" + c.query);
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find(c.expected), std::string::npos) << c.query << " -> " << reply.body;
    }
    EXPECT_EQ(fixture_.server().notifyMaxSleepTime(), 120000000);
    std::string proxy;
    fixture_.onServiceThread([&] { proxy = fixture_.enviroment().globalProxyUrl; });
    EXPECT_TRUE(proxy.empty());
}

TEST_F(HlsServerTest, StateRepliesNeverShowProxyCredentials) {
    fixture_.onServiceThread(
        [&] { fixture_.enviroment().setGlobalProxy("http://user:secret@10.0.0.9:3128"); });
    for (const char* target : {"/state/current?vrn=1", "/report/common?vrn=1", "/control/params"}) {
        Reply reply = get(port(), target);
        EXPECT_EQ(reply.status, 200) << target;
        EXPECT_EQ(reply.body.find("secret"), std::string::npos) << target;
    }
    EXPECT_NE(get(port(), "/state/current?vrn=1").body.find("http://***@10.0.0.9:3128"), std::string::npos);
}

TEST_F(HlsServerTest, DownloadTasksStayInTheDownloadFolder) {
    Reply added = get(port(), "/download/add?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fv.mp4&filepath=" +
                                  enc("movies\\v.mp4"));
    EXPECT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;
    Reply list = get(port(), "/state/downloads");
    EXPECT_NE(list.body.find(core::common::md5Hex("movies/v.mp4", false)), std::string::npos);
    EXPECT_NE(list.body.find((downloads() / "movies/v.mp4").string()), std::string::npos);
    for (const std::string& path :
         {std::string("../v.mp4"), (data() / "v.mp4").string(), std::string("/tmp/v.mp4")}) {
        Reply refused =
            get(port(), "/download/add?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fw.mp4&filepath=" + enc(path));
        EXPECT_NE(refused.body.find("\"code\":-4"), std::string::npos) << path;
    }
}

TEST_F(HlsServerTest, TheDownloadListIsBoundedInLengthAndInItsTexts) {
    using logic::download::HttpManager;
    const std::string longUrl = "http://127.0.0.1:9/" + std::string(HttpManager::kMaxTextBytes, 'u');
    Reply tooLong =
        get(port(), "/download/add?enc=raw&url=" + enc(longUrl) + "&filepath=" + enc("movies/long.mp4"));
    EXPECT_NE(tooLong.body.find("\"code\":-4"), std::string::npos) << tooLong.body;
    const std::string addFirst =
        "/download/add?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fv.mp4&filepath=" + enc("movies/0.mp4");
    Reply added = get(port(), addFirst);
    ASSERT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;

    // An add is saved to the stored list soon after its answer, so a full list is stored from the task just
    // added and loaded by a second server on the same download folder rather than added one by one.
    json::Value stored;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        stored = json::Value();
        return json::Reader().parse(testing_support::readFile(data() / HttpManager::kStateFileName), stored,
                                    false) &&
               stored["items"].isArray() && stored["items"].size() == 1u;
    })) << stored.toFastString();
    const json::Value first = stored["items"][0u];
    json::Value items(json::arrayValue);
    // The manager holds 1000 tasks at most.
    for (size_t i = 0; i < 1000; ++i) {
        json::Value item = first;
        if (i > 0) {
            const std::string name = "/" + std::to_string(i) + ".mp4";
            for (const char* key : {"filePath", "tempPath"}) {
                std::string path = item[key].asString();
                core::common::replaceAll(path, "/0.mp4", name);
                item[key] = json::Value(path);
            }
            item["id"] = json::Value(core::common::md5Hex("movies" + name, false));
        }
        items.append(item);
    }
    stored["items"] = items;
    fs::create_directories(home_.path() / "full");
    testing_support::writeFile(home_.path() / "full" / HttpManager::kStateFileName, stored.toFastString());
    ServerFixture full(home_.path() / "full", downloads());

    Reply overflow =
        get(full.port(), "/download/add?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fv.mp4&filepath=" +
                             enc("movies/last.mp4"));
    EXPECT_NE(overflow.body.find("{\"code\":-3,\"msg\":\"Capacity overflow\"}"), std::string::npos)
        << overflow.body;
    // A task already listed may still be added again.
    Reply again =
        get(full.port(),
            "/download/readd?enc=raw&url=http%3A%2F%2F127.0.0.1%3A9%2Fv.mp4&filepath=" + enc("movies/0.mp4"));
    EXPECT_NE(again.body.find("\"code\":1"), std::string::npos) << again.body;
    Reply listed = get(full.port(), "/state/downloads");
    EXPECT_NE(listed.body.find("999.mp4"), std::string::npos);
    EXPECT_EQ(listed.body.find("last.mp4"), std::string::npos);
}

TEST_F(HlsServerTest, FfprobeReadsAFolderChannelAndALocalPlayList) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    fs::path folder = data() / "real";
    if (ffprobe.empty() || !entrance_testing::makeHls(folder, 4))
        SKIP_FOR_MISSING_TOOL() << "ffmpeg and ffprobe are needed";
    auto probe = [&](const std::string& target) {
        std::string out;
        int status =
            testing_support::runCommand(ffprobe +
                                            " -v error -count_packets -show_entries "
                                            "stream=codec_type,nb_read_packets -of csv=p=0 '" +
                                            "http://127.0.0.1:" + std::to_string(port()) + target + "'",
                                        &out);
        return status == 0 ? out : std::string("failed: ") + out;
    };
    std::string viaPlay = probe(playTarget(folder));
    EXPECT_NE(viaPlay.find("video,40"), std::string::npos) << viaPlay;
    std::string viaLocals = probe("/play/locals/index.m3u8?file=" + enc((folder / "index.m3u8").string()));
    EXPECT_NE(viaLocals.find("video,40"), std::string::npos) << viaLocals;
}

}  // namespace

namespace {

TEST_F(HlsServerTest, FfprobeReadsALargeLocalMp4Whole) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    std::string ffmpeg = testing_support::findTool("ffmpeg");
    if (ffprobe.empty() || ffmpeg.empty())
        SKIP_FOR_MISSING_TOOL() << "ffmpeg and ffprobe are needed";
    // Lossless noise: 50 frames make a file above the whole-read limit, its index at the end.
    fs::path movie = downloads() / "movie.mp4";
    ASSERT_EQ(testing_support::runCommand(ffmpeg +
                                          " -v error -y -f lavfi -i "
                                          "'nullsrc=size=1280x720:rate=25,geq=random(1)*255:128:128' "
                                          "-frames:v 50 -c:v libx264 -preset ultrafast -qp 0 '" +
                                          movie.string() + "'"),
              0);
    ASSERT_GT(static_cast<int64_t>(fs::file_size(movie)), 52428800);
    std::string out;
    int status = testing_support::runCommand(
        ffprobe +
            " -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 'http://127.0.0.1:" +
            std::to_string(port()) + "/play/locals/movie.mp4?file=" + enc(movie.string()) + "'",
        &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "50\n");
}

}  // namespace
