// The download queue's state file as the engine reads it at start, and the index file of an HLS download
// that restoring such a task reads. Input: the state file's text, a zero byte, then the index's text; the
// index is placed where a stored task named "item" keeps it. The queue loads, lists and saves itself in
// manual mode; then the same queue, every address of it moved to a closed loopback port, loads in
// automatic mode and runs a schedule round, so that every stored figure reaches the code that starts a
// task. Nothing leaves loopback: the engine's proxy, its reports and the tasks' addresses all go to
// 127.0.0.1:9, and no node pool is made.

#include <stdlib.h>

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpExchange.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

namespace fs = std::filesystem;

// Made once per process and removed when it exits, so that replays and campaigns leave nothing behind.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "download-state-fuzz-XXXXXX").string();
        path = fs::path(mkdtemp(pattern.data()));
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& folder() {
    static const Folder made;
    return made.path;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

constexpr const char* kClosedPort = "127.0.0.1:9";

// The state text with every task's address replaced by one on the closed loopback port that keeps its
// path, so that a download started from it goes nowhere else; empty when it holds no task list.
std::string onLoopback(const std::string& state) {
    json::Value root;
    if (!root.parse(state, false) || !root.isObject() || !root["items"].isArray())
        return std::string();
    for (auto& item : root["items"]) {
        if (!item.isObject())
            continue;
        std::string url = item["url"].asString();
        const size_t scheme = url.find("://");
        const size_t path = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
        url = std::string("http://") + kClosedPort + (path == std::string::npos ? "/" : url.substr(path));
        item["url"] = json::Value(url);
    }
    return root.toFastString();
}

// Every speed ratio a task reports is one a schedule round can use.
void requireUsableRatios(logic::download::HttpManager& manager) {
    json::Value listed(json::arrayValue);
    manager.getDownloadStates(listed);
    for (const auto& task : listed) {
        if (!task.isMember("downloadSpeedRatio"))
            continue;
        const double ratio = task["downloadSpeedRatio"].asDouble();
        fuzz::require(ratio >= -1 && ratio <= 1e6, "a stored speed ratio loads within its range");
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(download_state) {
    fuzz::FuzzInput input(data, size);
    std::string state = input.text();
    std::string index = input.restText();

    const fs::path root = folder();
    std::error_code error;
    fs::remove_all(root / "data", error);
    fs::remove_all(root / "home", error);
    fs::create_directories(root / "data");
    fs::create_directories(root / "home" / "item");
    writeFile(root / "data" / logic::download::HttpManager::kStateFileName, state);
    writeFile(root / "home" / "item" / "download.index", index);

    boost::asio::io_context ioService;
    core::tarnel::Enviroment enviroment;
    enviroment.dataDirectory = (root / "data").string();
    enviroment.dataHome = (root / "home").string();
    enviroment.autoDownload = false;
    logic::base::Manager channels(ioService, enviroment);
    auto manager = std::make_shared<logic::download::HttpManager>(ioService, channels, enviroment, nullptr);
    manager->initialize();
    fuzz::require(manager->taskCount() <= 1000, "the queue stays within its 1000 tasks");
    json::Value listed(json::arrayValue);
    manager->getDownloadStates(listed);
    fuzz::require(listed.size() == manager->taskCount(), "every task is listed");
    size_t count = manager->taskCount();
    manager->close();
    ioService.poll();

    // What was saved loads back to the same queue.
    auto again = std::make_shared<logic::download::HttpManager>(ioService, channels, enviroment, nullptr);
    again->initialize();
    fuzz::require(again->taskCount() == count, "a saved queue loads back whole");
    requireUsableRatios(*again);
    again->close();
    ioService.poll();

    const std::string looped = onLoopback(state);
    if (looped.empty())
        return 0;
    writeFile(root / "data" / logic::download::HttpManager::kStateFileName, looped);
    writeFile(root / "home" / "item" / "download.index", index);
    enviroment.autoDownload = true;
    enviroment.setGlobalProxy(std::string("http://") + kClosedPort);
    core::tarnel::HttpExchange::useSettings(&enviroment);
    enviroment.testReport = true;
    enviroment.testReportAddress = kClosedPort;
    auto running = std::make_shared<logic::download::HttpManager>(ioService, channels, enviroment, nullptr);
    running->nodePoolMaker = [](logic::base::SourceChannel&) {
        return std::shared_ptr<protocol::base::Pool>();
    };
    running->initialize();
    requireUsableRatios(*running);
    running->schedule(true);
    // A few turns of the loop: connections to the closed port are refused, timers stay armed.
    for (int turn = 0; turn < 20 && ioService.poll() > 0; ++turn) {
    }
    requireUsableRatios(*running);
    running->close();
    ioService.poll();
    core::tarnel::HttpExchange::useSettings(nullptr);
    return 0;
}
