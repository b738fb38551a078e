// A vod played through the engine daemon reports its stages, device index and traffic to the report
// service. Every request of the daemon goes through a loopback proxy started here: it passes the CDN's
// requests on to nginx, records the reports, tells the server time and refuses every other host.

#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

// The report service's address as the daemon is told it; only the proxy ever sees the name.
constexpr const char* kReportAddress = "reports.loopback:8080";
// The time service's address as the daemon is told it: the proxy answers its "/time" with this machine's
// clock, so the play need not wait for the time request to time out.
constexpr const char* kTimeAddress = "time.loopback:8080";

// One request the proxy recorded for the report service. query and body hold the text as it was
// sent; fields is split from only one of them, the body of a POST (left undecoded) or the query of
// a GET (decoded), so the "act" of a POST's query has to be read from query.
struct Report {
    std::string method;
    std::string path;
    std::string query;
    std::string body;
    std::map<std::string, std::string> fields;
};

// Turns each percent escape into its byte and each '+' into a space: "a%2Fb+c" gives "a/b c".
std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%'. In "a%2" the '%' is at 1 and 1 + 2 is not
        // below 3, so the cut escape is copied as it stands instead of being read past the end.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own increment passes the '%'.
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Splits "key=value" pairs at '&' into a map. Empty pairs are dropped, a pair without '=' gets an
// empty value, and of a repeated key the last value stays: "a=1&&b&a=2" gives a=2 and b empty.
// Only values are ever decoded, keys are kept as sent.
std::map<std::string, std::string> formFields(const std::string& text, bool decode) {
    std::map<std::string, std::string> fields;
    size_t position = 0;
    // The last pair ends at text.size(), which puts position one past it and ends the loop: for
    // "a=1" next is 3 and position becomes 4.
    while (position <= text.size()) {
        size_t next = text.find('&', position);
        if (next == std::string::npos)
            next = text.size();
        const std::string pair = text.substr(position, next - position);
        const size_t equals = pair.find('=');
        if (!pair.empty()) {
            // Cuts at the first '=' only, so further ones belong to the value, as in the padding
            // of a base64 text.
            const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
            fields[pair.substr(0, equals)] = decode ? decoded(value) : value;
        }
        position = next + 1;
    }
    return fields;
}

// The daemon's HTTP proxy on 127.0.0.1: the CDN's requests go on to nginx, reports are recorded and
// answered 200, the time service's "/time" gets the clock, anything else gets 404.
class LoopbackProxy {
  public:
    explicit LoopbackProxy(int cdnPort)
        : cdnHost_("127.0.0.1:" + std::to_string(cdnPort)), cdnPort_(cdnPort) {
        // httplib runs handlers on its worker threads, so several calls of serve() may overlap;
        // what they share is guarded by mutex_.
        auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            serve(request, response);
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop() makes listen_after_bind() return; without it the join would wait forever, and without
    // the join the destructor of the running thread would end the process.
    ~LoopbackProxy() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

    // Waits until `done` holds for the reports received so far; false when nothing more came for a
    // long while (a safety net, far above any real wait).
    bool waitFor(const std::function<bool(const std::vector<Report>&)>& done) {
        // The condition is tested before the first wait, so reports that came before this call
        // count too. It runs with mutex_ held: `done` must use the vector it is given, since
        // calling reports() or timesTold() from it would lock the same mutex twice. The two
        // minutes count from the call and are not renewed by each report.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return done(reports_); });
    }
    // Returns a copy, so the caller can walk it without the lock while further reports arrive.
    std::vector<Report> reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    int timesTold() {
        std::lock_guard<std::mutex> lock(mutex_);
        return timesTold_;
    }

  private:
    void serve(const httplib::Request& request, httplib::Response& response) {
        // A proxied request names its server in the target: "http://host:port/path?query".
        std::string target = request.target;
        // A target without the scheme was not sent as a proxy request and names no server to pass
        // it to.
        if (target.rfind("http://", 0) != 0) {
            response.status = 400;
            return;
        }
        target = target.substr(7);
        const size_t slash = target.find('/');
        const std::string host = target.substr(0, slash);
        const std::string rest = slash == std::string::npos ? "/" : target.substr(slash);
        if (host == cdnHost_) {
            // A client for this request alone, so that overlapping handlers share no connection.
            httplib::Client cdn("127.0.0.1", cdnPort_);
            httplib::Headers headers;
            // Range is the only request header passed on. Without it nginx would send whole files
            // for partial requests, and the byte counts compared at the end of the test would no
            // longer fit.
            if (request.has_header("Range"))
                headers.emplace("Range", request.get_header_value("Range"));
            auto answer = cdn.Get(rest, headers);
            if (!answer) {
                response.status = 502;
                return;
            }
            response.status = answer->status;
            // Besides the status, body and content type only these headers reach the daemon.
            // Server carries nginx's name, which the quality format is expected to report as
            // "srvver".
            for (const char* name : {"Content-Range", "Server", "Last-Modified"}) {
                if (answer->has_header(name))
                    response.set_header(name, answer->get_header_value(name));
            }
            response.set_content(answer->body, answer->get_header_value("Content-Type"));
            return;
        }
        if (host == kTimeAddress && rest.rfind("/time", 0) == 0) {
            response.set_content(
                "{\"stime\":" + std::to_string(static_cast<int64_t>(std::time(nullptr))) + "}",
                "application/json");
            // Taken only for the counter. changed_ is not signalled here, so waitFor() does not
            // wake for a time request.
            std::lock_guard<std::mutex> lock(mutex_);
            ++timesTold_;
            return;
        }
        // Any other host is refused here without being looked up or connected to.
        if (host != kReportAddress) {
            response.status = 404;
            return;
        }
        // The report is built before the lock is taken, so that parsing holds up no other handler.
        Report report;
        report.method = request.method;
        report.body = request.body;
        const size_t mark = rest.find('?');
        report.path = rest.substr(0, mark);
        report.query = mark == std::string::npos ? std::string() : rest.substr(mark + 1);
        report.fields =
            report.method == "POST" ? formFields(request.body, false) : formFields(report.query, true);
        response.set_content("ok", "text/plain");
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored under the lock in order of arrival, then announced so that waitFor() tests its
        // condition again.
        reports_.push_back(std::move(report));
        changed_.notify_all();
    }

    std::string cdnHost_;
    int cdnPort_ = 0;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards reports_ and timesTold_; the other members are set before the server thread starts.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    int timesTold_ = 0;
};

// A field's value, or a text naming the missing key.
std::string valueOf(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto found = fields.find(key);
    return found == fields.end() ? "<no " + key + ">" : found->second;
}

// A missing key gives -1, which no size or time checked here can equal, while text that is no
// number gives 0.
int64_t numberOf(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto found = fields.find(key);
    return found == fields.end() ? -1 : std::strtoll(found->second.c_str(), nullptr, 10);
}

// The map keeps its keys sorted, so a list to compare with must be sorted as well.
std::vector<std::string> keysOf(const std::map<std::string, std::string>& fields) {
    std::vector<std::string> keys;
    for (const auto& entry : fields)
        keys.push_back(entry.first);
    return keys;
}

// The reports of one path and act ("act" of the query for POSTs, of the fields for GETs).
std::vector<Report> reportsOf(const std::vector<Report>& reports, const std::string& path,
                              const std::string& act) {
    // An empty act takes every report of the path, also those that carry no act. The order of
    // arrival is kept.
    std::vector<Report> found;
    for (const auto& report : reports) {
        const auto query = formFields(report.query, true);
        // The iterator and the end it is compared with must come from the same map, so both are
        // chosen by the method.
        auto named = report.method == "POST" ? query.find("act") : report.fields.find("act");
        const auto end = report.method == "POST" ? query.end() : report.fields.end();
        if (report.path == path && (act.empty() || (named != end && named->second == act)))
            found.push_back(report);
    }
    return found;
}

// The parameter picks the report format: true for the quality format, false for the older one. cdn
// is declared after home and so is destroyed first, while the folder it serves still exists.
class VrndReportsTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!testing_support::NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "nginx is not installed";
        const std::string ffmpeg = testing_support::findTool("ffmpeg");
        if (ffmpeg.empty())
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        fs::create_directories(home.path() / "hls");
        fs::create_directories(home.path() / "data");
        // Four seconds at 10 frames a second with a key frame every 10 frames: each second can
        // start a segment, so the film has several. A list size of 0 keeps them all in the
        // playlist.
        const std::string command =
            ffmpeg +
            " -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440 -t 4"
            " -c:v libx264 -g 10 -c:a aac -f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename '" +
            (home.path() / "hls" / "seg%03d.ts").string() + "' '" +
            (home.path() / "hls" / "index.m3u8").string() + "'";
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(testing_support::runCommand(command), 0);
        ASSERT_TRUE(cdn.start(home.path() / "hls")) << cdn.errorLog();
    }

    testing_support::TempHome home{false};
    testing_support::NginxCdn cdn;
};

// Plays the film whole, stops the channel, waits for the traffic report and stops the daemon; only
// then are the reports compared with what the test received and what nginx sent.
TEST_P(VrndReportsTest, AVodPlayReportsItsStagesAndTraffic) {
    const bool quality = GetParam();
    // Declared before the daemon so that it outlives it, on an early return from a failed
    // assertion too.
    LoopbackProxy proxy(cdn.port());
    const std::string data = (home.path() / "data").string();
    testing_support::VrndProcess daemon(
        std::string(PALVUE_BIN_DIR) + "/vrnd",
        "port=0&data_dir=" + data + "&log_type=4&log_file=" + data + "/vrn.log&proxy=http://127.0.0.1:" +
            std::to_string(proxy.port()) + "&test_report=1&test_report_address=" + kReportAddress +
            "&play_frame_stage_report=" + (quality ? "1" : "0") + "&time_host=" + kTimeAddress);
    ASSERT_GT(daemon.readPort(), 0);

    const auto calendarMs = [] {
        // The system clock, not a steady one, because the value is compared with calendar
        // milliseconds in the reports.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const int64_t beforePlay = calendarMs();
    // The uid and token are expected back in the reports and must be absent from the log.
    const std::string address = cdn.baseURL() + "/index.m3u8?uid=viewer-7&token=tok-7";
    const std::string play = "/play?enc=raw&url=" + testing_support::percentEncoded(address);
    httplib::Client engine("127.0.0.1", daemon.port());
    engine.set_read_timeout(std::chrono::seconds(60));
    auto answer = engine.Get(play);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    std::regex slice("(/play/slices/[^\\s]+)");
    int64_t played = 0;
    int slices = 0;
    // Fetches each slice of the play list once and sums the bytes received, the figure the traffic
    // report has to match.
    for (std::sregex_iterator it(answer->body.begin(), answer->body.end(), slice), end; it != end; ++it) {
        auto reply = engine.Get((*it)[1].str());
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        played += static_cast<int64_t>(reply->body.size());
        ++slices;
    }
    ASSERT_GT(slices, 1);
    // Closing the channel flushes its traffic; the report still goes out after the channel is gone.
    auto stopped = engine.Get("/play/stop?enc=raw&url=" + testing_support::percentEncoded(address));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->body, "Stop OK");
    const std::string trafficPath = quality ? "/hb" : "/ClientTrafficInfo";
    const bool arrived = proxy.waitFor(
        [&](const std::vector<Report>& got) { return !reportsOf(got, trafficPath, "").empty(); });
    // The daemon is stopped only after its traffic report has come. On a failure the list of what
    // did arrive shows which report is missing.
    if (!arrived) {
        std::string seen;
        for (const auto& report : proxy.reports())
            seen += report.method + " " + report.path + "?" + report.query + "\n";
        FAIL() << "no traffic report; received:\n" << seen;
    }
    EXPECT_EQ(daemon.stop(), 0);
    // Taken after the daemon has ended, so the list is complete and the exact counts below hold.
    const auto reports = proxy.reports();
    // The server time came from the time service instead of after its request's time-out.
    EXPECT_GE(proxy.timesTold(), 1);
    EXPECT_EQ(testing_support::readFile(fs::path(data) / "vrn.log").find("Get server time timeout"),
              std::string::npos);

    // Bytes nginx sent for the segments, and the requests that fetched them.
    int64_t served = 0;
    // Only 2xx answers count as fetches, 206 among them, while served adds the body bytes of every
    // segment request whatever its status. The playlist is left out, as its address has no ".ts".
    int fetches = 0;
    for (const auto& request : cdn.requests()) {
        if (request.uri.find(".ts") == std::string::npos)
            continue;
        served += request.bodyBytes;
        fetches += request.status >= 200 && request.status <= 299;
    }
    ASSERT_GT(served, 0);

    const auto traffic = reportsOf(reports, trafficPath, "");
    ASSERT_EQ(traffic.size(), 1u) << "a play shorter than a minute has only the final traffic report";
    const auto& counters = traffic[0].fields;
    EXPECT_EQ(valueOf(counters, "type"), "vod");
    const int64_t fromCdn = numberOf(counters, "csize");
    EXPECT_EQ(fromCdn, played) << "every segment was fetched once and played whole";
    // The two counters together cover all that nginx sent: if it sent 1000 bytes and 900 were
    // played, csize must be 900 and lcsize 100. A missing lcsize reads as -1 and spoils the sum.
    EXPECT_EQ(fromCdn + numberOf(counters, "lcsize"), served);
    EXPECT_EQ(valueOf(counters, "tsize"), "0");

    if (quality) {
        EXPECT_EQ(traffic[0].method, "POST");
        EXPECT_EQ(traffic[0].query, "act=traffic");
        EXPECT_EQ(valueOf(counters, "sn"), "1");
        EXPECT_EQ(valueOf(counters, "pstat"), "1");
        EXPECT_EQ(valueOf(counters, "token"), "tok-7");
        EXPECT_EQ(counters.count("play"), 0u) << "the quality format keeps only its listed keys";
        // One timing entry per CDN download: "(status,address:port,total,bytes,...)".
        std::regex entry("\\((2\\d\\d),(\\d+):(\\d+),(-?\\d+),(\\d+),");
        // The pattern takes 2xx entries only, to match the way fetches was counted.
        int entries = 0;
        for (std::sregex_iterator it(traffic[0].body.begin(), traffic[0].body.end(), entry), end; it != end;
             ++it) {
            ++entries;
            // The address is written as one decimal number, highest byte first: 127 * 16777216 + 1
            // = 2130706433.
            EXPECT_EQ((*it)[2].str(), "2130706433") << "127.0.0.1, the proxy the daemon reached";
            EXPECT_EQ(std::stoi((*it)[3].str()), proxy.port());
        }
        EXPECT_EQ(entries, fetches) << traffic[0].body;

        std::vector<std::string> initKeys = {
            "act",     "p1",    "p2",   "platid", "splatid", "ch",   "custid", "uid",
            "vrnport", "token", "time", "did",    "appid",   "nt",   "lid",    "sid",
            "st",      "type",  "vt",   "cmfv",   "plv",     "vrnv", "uuid",   "ccid",
            "err",     "r",     "sn",   "termid", "mac",     "prel", "ad"};
        std::sort(initKeys.begin(), initKeys.end());
        const auto init = reportsOf(reports, "/act/vrn", "init");
        ASSERT_EQ(init.size(), 1u);
        // Compares the whole set, so an added key fails as well as a lost one.
        EXPECT_EQ(keysOf(init[0].fields), initKeys);
        EXPECT_EQ(valueOf(init[0].fields, "uid"), "viewer-7");
        // The daemon's first channel carries the manager's number 1.
        EXPECT_EQ(valueOf(init[0].fields, "ccid"), "1");
        const auto chk = reportsOf(reports, "/act/vrn", "chk");
        ASSERT_EQ(chk.size(), 1u);
        EXPECT_EQ(valueOf(chk[0].fields, "srvver").rfind("nginx", 0), 0u) << valueOf(chk[0].fields, "srvver");
        // Searched in the raw body, where the braces and commas stand as they were sent.
        EXPECT_NE(chk[0].body.find("&httpinfo={1,(200,2130706433:"), std::string::npos) << chk[0].body;
        const auto cload = reportsOf(reports, "/act/vrn", "cload");
        ASSERT_EQ(cload.size(), 1u);
        EXPECT_NE(cload[0].body.find("&httpinfo={1,(200,2130706433:" + std::to_string(proxy.port()) + ","),
                  std::string::npos)
            << cload[0].body;
        EXPECT_EQ(reportsOf(reports, "/act/vrn", "cquery").size(), 1u);
        // Stage reports are numbered in the order they were made.
        std::vector<int> numbers;
        for (const auto& stage : reportsOf(reports, "/act/vrn", ""))
            numbers.push_back(static_cast<int>(numberOf(stage.fields, "sn")));
        // The reports are in order of arrival, so this asks for numbers 1, 2, 3 and so on without
        // a gap, a repeat or a swap.
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
        const auto index = reportsOf(reports, "/index", "index");
        ASSERT_EQ(index.size(), 1u);
        // Counts distinct keys, since a repeated one falls together in the map.
        EXPECT_EQ(index[0].fields.size(), 48u);
        EXPECT_EQ(valueOf(index[0].fields, "ccid"), "1");
        // The channel's open is a moment of the calendar, as the report's own "time" is.
        const int64_t opened = numberOf(index[0].fields, "starttime");
        // The opening must lie between the moment before the play request and the time of the
        // report; a missing starttime reads as -1 and fails here.
        EXPECT_GE(opened, beforePlay);
        EXPECT_LE(opened, numberOf(index[0].fields, "time"));
    } else {
        EXPECT_EQ(traffic[0].method, "GET");
        EXPECT_EQ(valueOf(counters, "play"), "1");
        EXPECT_EQ(counters.count("sn"), 0u);
        const auto stages = reportsOf(reports, "/ClientStageInfo", "");
        std::vector<std::string> acts;
        for (const auto& stage : stages)
            acts.push_back(valueOf(stage.fields, "act"));
        // The exact list in order of arrival: a further, missing or swapped stage report fails.
        EXPECT_EQ(acts, (std::vector<std::string>{"0", "1", "12"}));
        // The first piece names the node that answered: the proxy the daemon reached.
        EXPECT_EQ(valueOf(stages.back().fields, "port"), std::to_string(proxy.port()));
    }

    // The daemon's log names the play address without its credentials.
    const std::string log = testing_support::readFile(home.path() / "data" / "vrn.log");
    // An empty or unread log would pass the search below without proving anything.
    ASSERT_FALSE(log.empty());
    for (const char* secret : {"tok-7", "viewer-7"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

INSTANTIATE_TEST_SUITE_P(BothFormats, VrndReportsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits or underscores.
                             return info.param ? "QualityFormat" : "OlderFormat";
                         });

}  // namespace

#endif
