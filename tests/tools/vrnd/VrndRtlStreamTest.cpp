// A real-time stream through the engine daemon: nginx with its RTMP module fed by ffmpeg, an "rtmp"
// play address opened on vrnd, and ffprobe reading what the daemon serves of it: MPEG-TS and FLV over
// HTTP, and RTP for an RTSP session.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/NginxRtmp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

// The decoding times of each stream's first packets, read by ffprobe from `url`.
std::map<int, std::vector<double>> packetTimes(const std::string& ffprobe, const std::string& url,
                                               std::string& out) {
    testing_support::runCommand(
        ffprobe +
            " -v error -analyzeduration 30000000 -read_intervals %+#100 -show_entries "
            "packet=stream_index,dts_time -of csv=p=0 '" +
            url + "'",
        &out);
    std::map<int, std::vector<double>> times;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line.substr(comma + 1) == "N/A")
            continue;
        times[std::atoi(line.c_str())].push_back(std::atof(line.c_str() + comma + 1));
    }
    return times;
}

class VrndRtlStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ffprobe = testing_support::findTool("ffprobe");
        if (!testing_support::NginxRtmp::available() || ffprobe.empty())
            GTEST_SKIP() << "needs nginx with its RTMP module, ffmpeg and ffprobe";
        ASSERT_TRUE(rtmp.start()) << rtmp.errorLog();
        rtmp.publish("cam1", 120);
        const std::string dir = home.path().string();
        daemon = std::make_unique<testing_support::VrndProcess>(
            std::string(PALVUE_BIN_DIR) + "/vrnd",
            "port=0&data_dir=" + dir + "&log_type=4&log_file=" + dir +
                "/vrn.log&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&enable_rtl_stream=1");
        port = daemon->readPort();
        ASSERT_GT(port, 0);
        query = "?enc=raw&url=" + testing_support::percentEncoded(rtmp.url("cam1") + "?debuglink=1");
    }

    // Polls, each poll a request to a live server, with a safety net far above any real wait.
    static bool waitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return true;
    }

    std::string local() const { return "127.0.0.1:" + std::to_string(port); }

    testing_support::TempHome home{false};
    testing_support::NginxRtmp rtmp;
    std::unique_ptr<testing_support::VrndProcess> daemon;
    std::string ffprobe;
    std::string query;
    int port = 0;
};

TEST_F(VrndRtlStreamTest, RtmpAddressPlaysAsSdpTransportStreamFlvAndRtsp) {
    // The stream may not be published yet: a channel that timed out is stopped and opened again.
    testing_support::VrndReply play;
    ASSERT_TRUE(waitFor([&] {
        play = testing_support::vrndGet("127.0.0.1", port, "/play" + query);
        if (play.status != 200)
            testing_support::vrndGet("127.0.0.1", port, "/play/stop" + query);
        return play.status == 200;
    })) << play.status
        << " " << play.body << rtmp.publisherLog();
    EXPECT_NE(play.body.find("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"), std::string::npos)
        << play.body;
    EXPECT_NE(play.body.find("sprop-parameter-sets="), std::string::npos) << play.body;
    EXPECT_NE(play.body.find("m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/44100/2\r\n"),
              std::string::npos)
        << play.body;

    for (const char* format : {"ts", "flv"}) {
        SCOPED_TRACE(format);
        std::string out;
        const std::string url = "http://" + local() + "/stream/live." + format + query;
        testing_support::runCommand(
            ffprobe +
                " -v error -analyzeduration 30000000 -show_entries stream=codec_name:format=format_name -of "
                "compact=p=0 '" +
                url + "'",
            &out);
        EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << out;
        EXPECT_NE(out.find("codec_name=aac"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("format_name=") + (format == std::string("ts") ? "mpegts" : "flv")),
                  std::string::npos)
            << out;
        // The audio and video packets' decoding times rise and stay within the few seconds read (FLV
        // also has its metadata as a data packet of its own).
        const auto times = packetTimes(ffprobe, url, out);
        size_t media = 0;
        for (const auto& [stream, list] : times) {
            if (list.size() < 2)
                continue;
            media += 1;
            for (size_t i = 1; i < list.size(); ++i)
                EXPECT_LE(list[i - 1], list[i]) << stream << " at " << i;
            EXPECT_LT(list.back() - list.front(), 10.0) << stream;
        }
        EXPECT_EQ(media, 2u) << out;
    }

    std::string out;
    EXPECT_EQ(
        testing_support::runCommand(ffprobe +
                                        " -v error -rtsp_transport udp -show_entries "
                                        "stream=codec_name,width,height,sample_rate,channels -of compact=p=0 "
                                        "'rtsp://" +
                                        local() + "/stream/live" + query + "'",
                                    &out),
        0);
    EXPECT_NE(out.find("codec_name=h264|width=320|height=240"), std::string::npos) << out;
    // The publisher's tone is mono, which its AAC configuration says whatever the metadata claims.
    EXPECT_NE(out.find("codec_name=aac|sample_rate=44100|channels=1"), std::string::npos) << out;
}

}  // namespace

#endif
