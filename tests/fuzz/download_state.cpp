// The download queue's state file as the engine reads it at start, and the index file of an HLS download
// that restoring such a task reads. Input: the state file's text, a zero byte, then the index's text; the
// index is placed where a stored task named "item" keeps it. The queue loads, lists and saves itself; no
// task starts (manual mode, no network), so nothing leaves the process.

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
#include "tests/fuzz/FuzzInput.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "download-state-fuzz-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    return made;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    fuzz::require(manager->taskCount() <= logic::download::HttpManager::kCapacity,
                  "the queue stays within capacity");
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
    again->close();
    ioService.poll();
    return 0;
}
