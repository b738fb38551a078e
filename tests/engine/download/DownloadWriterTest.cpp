// Where a running vrnd writes the bytes it downloads: traced with strace while it downloads an HLS vod
// and a file from a loopback nginx, the thread that serves the local API (any that accepts its
// connections) never makes a write system call to a segment or to the file, so a slow disk cannot hold
// the API; the writer thread makes them all, and the downloads end identical to what was served.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "engine/download/FileBucket.h"
#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace fs = std::filesystem;
using testing_support::percentEncoded;

namespace {

// A vrnd started through strace, which follows its threads and writes each traced call, with the
// thread's id and what is behind every descriptor (a file's path, a socket's addresses), to `trace`.
std::string tracedVrnd(const fs::path& folder, const fs::path& trace) {
    const fs::path script = folder / "traced-vrnd.sh";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "# The leak check at exit traces the process itself, which strace already does.\n"
           "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec strace -f --seccomp-bpf -qq -yy -o '"
        << trace.string() << "' -e trace=accept,accept4,write,pwrite64,writev,pwritev,pwritev2,ftruncate '"
        << PALVUE_BIN_DIR << "/vrnd' \"$1\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// The descriptor's path of every traced write to a file under `folder`, by thread; and the threads
// that accepted connections on `port`.
struct TracedWrites {
    std::map<long, std::set<std::string>> writesByThread;
    std::set<long> accepting;
};

TracedWrites readTrace(const fs::path& trace, const std::string& folder, int port) {
    TracedWrites found;
    const std::regex call(R"(^(\d+)\s+(accept4?|write|pwrite64|writev|pwritev2?|ftruncate)\((\d+)<([^>]*)>)");
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, call))
            continue;
        const long thread = std::stol(match[1]);
        if (match[2].str().rfind("accept", 0) == 0) {
            if (match[4].str().find(":" + std::to_string(port) + "]") != std::string::npos)
                found.accepting.insert(thread);
        } else if (match[4].str().rfind(folder, 0) == 0) {
            found.writesByThread[thread].insert(match[4].str());
        }
    }
    return found;
}

json::Value writerTestDownloads(const testing_support::VrndEngine& engine) {
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    return root["state"]["resources"];
}

TEST(DownloadWriterTest, TheApiThreadNeverWritesTheDownloadedBytes) {
    if (!testing_support::NginxCdn::available() || testing_support::findTool("strace").empty())
        SKIP_FOR_MISSING_TOOL() << "needs nginx and strace";
    testing_support::TempHome home(false);
    const fs::path cdnRoot = home.path() / "cdn";
    fs::create_directories(cdnRoot / "vod");
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    std::vector<std::string> segments;
    for (int i = 0; i < 12; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, 188 * 2000));
        testing_support::writeFile(cdnRoot / "vod" / ("s" + std::to_string(i) + ".ts"), segments.back());
        playlist += "#EXTINF:1.000,\ns" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(cdnRoot / "vod" / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    std::string film(12 << 20, '\0');
    std::mt19937 random(5);
    for (auto& byte : film)
        byte = static_cast<char>(random());
    testing_support::writeFile(cdnRoot / "film.mp4", film);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(cdnRoot));

    const fs::path downloads = home.path() / "downloads";
    fs::create_directories(downloads);
    const fs::path trace = home.path() / "trace.txt";
    testing_support::VrndEngine engine(tracedVrnd(home.path(), trace), "127.0.0.1", home.path() / "data",
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);
    const fs::path item = downloads / "vod";
    const fs::path movie = downloads / "film.mp4";
    engine.get("/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=hls&dsratio=1000&url=" +
               percentEncoded(cdn.baseURL() + "/vod/index.m3u8") +
               "&filepath=" + percentEncoded(item.string()));
    engine.get("/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=mp4&url=" +
               percentEncoded(cdn.baseURL() + "/film.mp4") + "&filepath=" + percentEncoded(movie.string()));
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = writerTestDownloads(engine);
        return list.size() == 2 && list[0u]["stateName"].asString() == "finished" &&
               list[1u]["stateName"].asString() == "finished";
    })) << engine.get("/state/downloads").body;
    // The daemon is strace's child; stopped first, it leaves strace to end with it.
    std::ifstream children("/proc/" + std::to_string(engine.pid()) + "/task/" + std::to_string(engine.pid()) +
                           "/children");
    pid_t daemon = 0;
    ASSERT_TRUE(children >> daemon && daemon > 0);
    ::kill(daemon, SIGTERM);
    engine.stop();

    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(testing_support::sha256Hex(testing_support::readFile(item / (std::to_string(i) + ".ts"))),
                  testing_support::sha256Hex(segments[i]))
            << i;
    EXPECT_EQ(testing_support::sha256Hex(testing_support::readFile(movie)), testing_support::sha256Hex(film));

    const int port = engine.port;
    const TracedWrites writes = readTrace(trace, fs::canonical(downloads).string(), port);
    ASSERT_FALSE(writes.accepting.empty());
    for (const long api : writes.accepting) {
        const auto onApi = writes.writesByThread.find(api);
        EXPECT_TRUE(onApi == writes.writesByThread.end())
            << "the API thread wrote " << onApi->second.size() << " download file(s), e.g. "
            << *onApi->second.begin();
    }
    // Somebody did write them all: the file, and the segments, whose size the playlist does not give, under
    // the folder's incoming name before each took its own.
    std::set<std::string> written;
    for (const auto& [thread, paths] : writes.writesByThread)
        written.insert(paths.begin(), paths.end());
    EXPECT_TRUE(written.count((fs::canonical(item) / logic::download::FileBucket::kIncomingName).string()));
    EXPECT_TRUE(written.count(fs::canonical(downloads).string() + "/film.mp4.temp"));
}

}  // namespace

#endif
