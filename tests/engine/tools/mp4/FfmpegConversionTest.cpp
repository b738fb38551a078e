// Converts ffmpeg-made TS segments and checks the MP4 files with ffmpeg and ffprobe.

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/tools/mp4/FileHandler.h"
#include "engine/tools/mp4/Mp4Handler.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

using namespace tools::mp4tool;

namespace {

class FfmpegConversion : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing_support::findTool("ffmpeg").empty() || testing_support::findTool("ffprobe").empty()) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg and ffprobe are not installed";
        }
    }

    // A TS of `seconds` of H.264 (25 fps, with or without B-frames) and AAC at `rate` Hz. One encoder
    // thread and the fast AAC coder: a thread per core and the default coder cost several times the
    // processor time for pictures this small, and the conversion reads any AAC alike.
    std::string makeTs(int seconds, int rate, bool bFrames) {
        const auto path = home_.path() / "in.ts";
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
            "sine=frequency=440:sample_rate=" +
            std::to_string(rate) + " -t " + std::to_string(seconds) +
            " -threads 1 -c:v libx264 -preset ultrafast -g 50" + (bFrames ? " -bf 2" : " -bf 0") +
            " -c:a aac -aac_coder fast -ac 2 -b:a 96k -f mpegts '" + path.string() + "'";
        EXPECT_EQ(testing_support::runCommand(command), 0) << command;
        return testing_support::readFile(path);
    }

    std::string convert(const std::string& ts, double requestSeconds) {
        ByteArray data;
        data.buffer = ts;
        data.size = ts.size();
        FileHandler demuxer(nullptr);
        EXPECT_TRUE(demuxer.process(data));
        MediaInfo request;
        request.width = 320;
        request.height = 240;
        request.duration = requestSeconds;
        std::string output;
        Mp4Handler writer(nullptr);
        EXPECT_TRUE(writer.convert(request, demuxer.audio, demuxer.video, output));
        return output;
    }

    nlohmann::json probe(const std::string& mp4) {
        const auto path = home_.path() / "out.mp4";
        testing_support::writeFile(path, mp4);
        std::string errors;
        EXPECT_EQ(testing_support::runCommand(
                      "ffmpeg -v error -threads 1 -i '" + path.string() + "' -f null - 2>&1", &errors),
                  0);
        EXPECT_EQ(errors, "");
        std::string json;
        EXPECT_EQ(testing_support::runCommand(
                      "ffprobe -v error -show_streams -of json '" + path.string() + "'", &json),
                  0);
        return nlohmann::json::parse(json);
    }

    testing_support::TempHome home_{false};
};

}  // namespace

TEST_F(FfmpegConversion, SegmentBecomesPlayableMp4WithBothTracks) {
    struct Case {
        const char* name;
        int rate;
        bool bFrames;
        double request;
    };
    const Case cases[] = {
        {"segment duration requested", 44100, false, 6.0},
        {"duration from time stamps", 48000, false, 0},
        {"b-frames", 44100, true, 6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ts = makeTs(6, c.rate, c.bFrames);
        ASSERT_FALSE(ts.empty());
        const nlohmann::json info = probe(convert(ts, c.request));
        ASSERT_EQ(info["streams"].size(), 2u);
        const auto& video = info["streams"][0];
        const auto& audio = info["streams"][1];
        EXPECT_EQ(video["codec_tag_string"], "avc1");
        EXPECT_EQ(video["nb_frames"], "150");
        EXPECT_EQ(video["width"], 320);
        EXPECT_EQ(audio["codec_tag_string"], "mp4a");
        EXPECT_EQ(audio["sample_rate"], std::to_string(c.rate));
        EXPECT_NEAR(std::stod(video["duration"].get<std::string>()), 6.0, 0.05);
        EXPECT_NEAR(std::stod(audio["duration"].get<std::string>()), 6.0, 0.1);
    }
}

// The audio track holds every AAC frame of the TS for its full length: 1024 samples a frame, however
// long the video track's time stamps say the segment is. The TS's audio runs from its first frame's
// time to the end of its last frame.
TEST_F(FfmpegConversion, AudioTrackLastsAsLongAsTheTsAudio) {
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::string ts = makeTs(60, rate, false);
        ASSERT_FALSE(ts.empty());
        std::string packets;
        ASSERT_EQ(testing_support::runCommand("ffprobe -v error -select_streams a -show_entries "
                                              "packet=pts_time,duration_time -of csv=p=0 '" +
                                                  (home_.path() / "in.ts").string() + "'",
                                              &packets),
                  0);
        std::istringstream lines(packets);
        std::string line;
        double first = -1;
        double end = 0;
        while (std::getline(lines, line)) {
            double pts = 0;
            double duration = 0;
            if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) == 2) {
                first = first < 0 ? pts : first;
                end = pts + duration;
            }
        }
        ASSERT_GT(first, 0);
        const double tsAudio = end - first;
        ASSERT_NEAR(tsAudio, 60.0, 0.1);

        const nlohmann::json info = probe(convert(ts, 0));
        ASSERT_EQ(info["streams"].size(), 2u);
        const double frame = 1024.0 / rate;
        EXPECT_NEAR(std::stod(info["streams"][1]["duration"].get<std::string>()), tsAudio, frame);
    }
}

TEST_F(FfmpegConversion, VideoOnlySegmentIsRefused) {
    const auto path = home_.path() / "video.ts";
    ASSERT_EQ(testing_support::runCommand(
                  "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 2 -c:v libx264 "
                  "-preset ultrafast -f mpegts '" +
                  path.string() + "'"),
              0);
    ByteArray data;
    data.buffer = testing_support::readFile(path);
    data.size = data.buffer.size();
    FileHandler demuxer(nullptr);
    ASSERT_TRUE(demuxer.process(data));
    EXPECT_FALSE(demuxer.video.samples.empty());
    std::string output = "untouched";
    Mp4Handler writer(nullptr);
    EXPECT_FALSE(writer.convert(MediaInfo(), demuxer.audio, demuxer.video, output));
    EXPECT_EQ(output, "untouched");
}
