// The state file: the queue saved after its changes, a burst of them at a time, off the loop; read once
// at start.

#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/download/DownloadTask.h"
#include "engine/download/HttpItem.h"
#include "engine/download/HttpManager.h"
#include "engine/download/WholeFile.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Enviroment.h"

namespace logic::download {

using core::common::Log;

namespace {

// A stored whole number within [low, high]; none for anything else a member may hold (a number out of
// that range, a fraction, a text that reads as neither), which no save writes. A missing member reads 0.
std::optional<int> storedInteger(const json::Value& value, int low, int high) {
    int64_t number = 0;
    switch (value.type()) {
        case json::intValue:
        case json::int64Value:
            number = value.asInt64();
            break;
        case json::uintValue:
        case json::uint64Value:
            if (value.asUInt64() > static_cast<json::Value::UInt64>(INT_MAX))
                return std::nullopt;
            number = static_cast<int64_t>(value.asUInt64());
            break;
        default: {
            const double real = value.asDouble();
            if (!(real >= low && real <= high) || real != std::trunc(real))
                return std::nullopt;
            number = static_cast<int64_t>(real);
        }
    }
    if (number < low || number > high)
        return std::nullopt;
    return static_cast<int>(number);
}

// What the tasks' own readers take from a stored element, mended where a damaged or hostile file holds
// what no save writes: a task of an unknown state or kind loads paused, for its owner to resume, rather
// than as whatever the number happens to read as. Whether it is a channel task goes to `channel`: by
// its kind when that is one a save writes, else by the members only a file item's element has.
json::Value mendedElement(const json::Value& element, bool& channel) {
    json::Value mended = element;
    const std::optional<int> kind = storedInteger(element["downloadtype"], 0, 1);
    channel = kind ? *kind == 1 : !element.isMember("tempPath") && !element.isMember("filePath");
    if (!kind || !storedInteger(element["state"], kStateInit, kStateConverting)) {
        Log::error(
            "logic::download::HttpManager(%d)::Stored task(%s) of kind(%s) in state(%s), loaded paused",
            __LINE__, element["taskid"].asCString(), element["downloadtype"].asString().c_str(),
            element["state"].asString().c_str());
        mended["state"] = json::Value(static_cast<int>(kStatePaused));
    }
    if (channel)
        mended["downloadtype"] = json::Value(1);
    return mended;
}

}  // namespace

bool HttpManager::saveTasks() {
    if (stateFilePath_.empty() || !initialized_)
        return false;
    saveWanted_ = true;
    if (savePosted_ || saveWriting_)
        return true;
    std::weak_ptr<HttpManager> weak = weak_from_this();
    if (weak.expired()) {
        // Not shared: nothing could run a later turn for it, so it saves now.
        writeState();
        return true;
    }
    // The save runs after the changes the current turn of the loop still makes.
    savePosted_ = true;
    boost::asio::post(ioService_, [weak] {
        if (auto self = weak.lock()) {
            self->savePosted_ = false;
            self->writeState();
        }
    });
    return true;
}

struct HttpManager::SaveAnswer {
    explicit SaveAnswer(boost::asio::io_context& ioService, std::function<void(bool saved)> done)
        : bound(ioService), done(std::move(done)) {}
    void give(bool saved) {
        bound.cancel();
        if (auto answer = std::move(done)) {
            done = nullptr;
            answer(saved);
        }
    }
    boost::asio::steady_timer bound;
    std::function<void(bool saved)> done;
};

void HttpManager::whenSaved(std::function<void(bool saved)> done) {
    // The next write to begin is the first one that holds what changed before this call.
    const uint64_t write = writesBegun_ + 1;
    if (!saveTasks()) {
        done(true);
        return;
    }
    auto answer = std::make_shared<SaveAnswer>(ioService_, std::move(done));
    const int64_t bound = enviroment_.downloadSaveWait;
    answer->bound.expires_after(std::chrono::milliseconds(bound));
    answer->bound.async_wait([weak = std::weak_ptr<SaveAnswer>(answer), self = weak_from_this(), write,
                              bound](const boost::system::error_code& error) {
        auto answer = weak.lock();
        if (error || !answer || !answer->done)
            return;
        Log::error(
            "logic::download::HttpManager(%d)::State file write(%llu) not ended in %lld ms, "
            "change answered as not saved",
            __LINE__, static_cast<unsigned long long>(write), static_cast<long long>(bound));
        answer->give(false);
        // Waits answered by their bound leave, so that changes on a disk that never returns do not pile up.
        if (auto manager = self.lock()) {
            auto& waits = manager->saveWaits_;
            while (!waits.empty() && !waits.front().answer->done)
                waits.pop_front();
        }
    });
    saveWaits_.push_back(SaveWait{write, std::move(answer)});
}

void HttpManager::releaseWaits(uint64_t write, bool saved) {
    while (!saveWaits_.empty() && saveWaits_.front().write <= write) {
        auto answer = std::move(saveWaits_.front().answer);
        saveWaits_.pop_front();
        answer->give(saved);
    }
}

void HttpManager::writeState() {
    if (!saveWanted_ || saveWriting_ || !initialized_)
        return;
    saveWanted_ = false;
    saveWriting_ = true;
    const uint64_t write = ++writesBegun_;
    // The elements are handed over as they stand; the writer joins them.
    auto elements = stateElements();
    auto written = std::make_shared<bool>(false);
    std::weak_ptr<HttpManager> weak = weak_from_this();
    stateWriter_->post([path = stateFilePath_, elements = std::move(elements), saveTime = lastSaveTime_,
                        written] { *written = writeWholeFile(path, stateText(elements, saveTime)); },
                       [weak, write, written] {
                           auto self = weak.lock();
                           if (!self)
                               return;
                           self->saveWriting_ = false;
                           self->releaseWaits(write, *written);
                           // What changed while this one was written goes in the next.
                           if (self->saveWanted_)
                               self->saveTasks();
                       });
}

std::vector<std::shared_ptr<const std::string>> HttpManager::stateElements() {
    lastSaveTime_ = core::common::getTimeOfDay();
    std::vector<std::shared_ptr<const std::string>> elements;
    elements.reserve(tasks_.size());
    for (auto& entry : tasks_) {
        SavedElement& saved = *entry.saved;
        const int state = entry.task->state();
        const int order = entry.task->order();
        // A running task's progress moves on its own; every other change shows in the state or the
        // place, or was made through the queue, which forgets the saved text.
        if (!saved.text || state != saved.state || order != saved.order || state == kStateStarted ||
            state == kStateConverting) {
            json::Value element(json::objectValue);
            if (entry.task->isChannel()) {
                entry.task->saveJson(element);
            } else {
                entry.task->itemJson(element, true);
            }
            saved.text = std::make_shared<const std::string>(element.toFastString());
            saved.state = state;
            saved.order = order;
        }
        elements.push_back(saved.text);
    }
    return elements;
}

std::string HttpManager::stateText(const std::vector<std::shared_ptr<const std::string>>& elements,
                                   int64_t saveTime) {
    size_t size = 64;
    for (const auto& element : elements)
        size += element->size() + 1;
    std::string text;
    text.reserve(size);
    text = "{\"items\":[";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += ',';
        text += *elements[i];
    }
    text += "],\"lastSaveTime\":" + std::to_string(saveTime) + "}";
    return text;
}

std::string HttpManager::discardFolder() const {
    return root_.path().empty() ? std::string() : root_.path() + "/.vrn-discarded";
}

bool HttpManager::discard(const std::string& path) {
    // What is not there needs no place check: a task that never wrote leaves without one.
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0 && errno == ENOENT)
        return true;
    const std::string inside = root_.confine(path);
    if (inside.empty())
        return false;
    if (!core::common::File::exists(inside))
        return true;
    const std::string folder = discardFolder();
    const DownloadRoot root = root_;
    // A move within the file system is one quick step; the removal of a big film is not.
    const std::string aside =
        folder + "/" + std::to_string(core::common::getTimeOfDay()) + "-" + std::to_string(++discarded_);
    const bool moved =
        (core::common::File::exists(folder) || core::common::File::createDirectories(folder, 0755, true)) &&
        ::rename(inside.c_str(), aside.c_str()) == 0;
    if (!moved) {
        // Removed later in its place, it could take the files of a task that took the name meanwhile.
        Log::info("logic::download::HttpManager(%d)::Move (%s) aside failed (%u:%s), removing it now",
                  __LINE__, inside.c_str(), errno, std::strerror(errno));
        return root_.removeTree(inside);
    }
    remover_->post([root, aside] {
        if (!root.removeTree(aside))
            Log::error("logic::download::HttpManager(%d)::Remove (%s) failed (%u:%s)", __LINE__,
                       aside.c_str(), errno, std::strerror(errno));
    });
    return true;
}

bool HttpManager::readStateFile(const std::string& path, json::Value& items) {
    core::common::File file;
    if (!file.open(path, core::common::File::ModeRead | core::common::File::ModeBinary)) {
        Log::error("logic::download::HttpManager(%d)::Open file(%s) to read failed (%u:%s)", __LINE__,
                   path.c_str(), errno, std::strerror(errno));
        return false;
    }
    // Read whole: a full queue with long addresses is larger than any fixed cap would allow.
    std::string text;
    while (file.read(text, 1 << 20) > 0) {
    }
    file.close();
    if (text.empty()) {
        Log::error("logic::download::HttpManager(%d)::Read from file(%s) failed (%u:%s)", __LINE__,
                   path.c_str(), errno, std::strerror(errno));
        return false;
    }
    json::Value root;
    json::Reader reader;
    if (!reader.parse(text, root, false) || !root.isObject()) {
        Log::error("logic::download::HttpManager(%d)::Parse json from(%s), data(size: %d) failed", __LINE__,
                   path.c_str(), static_cast<int>(text.size()));
        return false;
    }
    lastSaveTime_ = root["lastSaveTime"].asInt64();
    const json::Value& stored = root["items"];
    if (!stored.isArray() || stored.size() == 0)
        return false;
    items = stored;
    return true;
}

void HttpManager::relocatePaths(json::Value& params, const json::Value& element) const {
    params["filepath"] = json::Value(element["filepath"].asString());
    params["filepath_tmp"] = json::Value(element["filepath_tmp"].asString());
    params["dataDirectory"] = json::Value(element["dataDirectory"].asString());
    std::string old = element["dataDirectory"].asString();
    if (old.empty()) {
        Log::error("logic::download::HttpManager(%d)::can not find dataDirectory from load file", __LINE__);
        return;
    }
    if (old == enviroment_.dataHome)
        return;
    Log::info(
        "logic::download::HttpManager(%d)::now dataDirectory not equals old dataDirectory(%s); file "
        "path(%s),tmp file path(%s)",
        __LINE__, old.c_str(), element["filepath"].asCString(), element["filepath_tmp"].asCString());
    std::string from = old;
    std::string to = enviroment_.dataHome;
    core::common::replaceAll(from, "\\", "/");
    core::common::replaceAll(to, "\\", "/");
    std::string filePath = element["filepath"].asString();
    std::string tempPath = element["filepath_tmp"].asString();
    core::common::replaceAll(filePath, from, to);
    core::common::replaceAll(tempPath, from, to);
    params["filepath"] = json::Value(filePath);
    params["filepath_tmp"] = json::Value(tempPath);
    params["dataDirectory"] = json::Value(enviroment_.dataHome);
    Log::info("logic::download::HttpManager(%d)::new file path(%s),new tmp file path(%s)", __LINE__,
              filePath.c_str(), tempPath.c_str());
}

void HttpManager::loadItem(const json::Value& element) {
    auto item = std::make_shared<HttpItem>(*this);
    item->loadJson(element);
    // Its paths were confined while loading: one that left the download folder reads empty.
    if (item->filePath().empty() || item->tempFilePath().empty() || item->taskId().empty()) {
        Log::error(
            "logic::download::HttpManager(%d)::Drop stored task(%s), file path(%s) outside the download "
            "folder or incomplete",
            __LINE__, element["id"].asCString(), element["filePath"].asCString());
        return;
    }
    // A queue holds one task per id, as every add keeps it: a second element of the id is dropped.
    if (byTaskId_.count(item->taskId()) != 0) {
        Log::error("logic::download::HttpManager(%d)::Drop stored task(%s), its id is taken", __LINE__,
                   item->taskId().c_str());
        return;
    }
    int& state = item->state();
    if (state == kStateStarted || state == kStatePending) {
        if (core::common::File::exists(item->tempFilePath())) {
            state = kStatePending;
        } else {
            Log::error("logic::download::HttpManager(%d):: temp path (%s) is not exist, state(%s), task(%s)",
                       __LINE__, item->tempFilePath().c_str(), stateName(state), item->taskId().c_str());
            state = kStatePaused;
        }
    }
    append(Entry{item.get(), item});
}

void HttpManager::loadTasks() {
    if (stateFilePath_.empty() || !core::common::File::exists(stateFilePath_))
        return;
    json::Value items(json::arrayValue);
    readStateFile(stateFilePath_, items);
    Log::info("logic::download::HttpManager(%d)::Loaded %d tasks from state file", __LINE__,
              static_cast<int>(items.size()));
    // No save writes more elements than the queue holds tasks: those past the cap are not this build's,
    // and are not walked (a file of a million bare elements would hold the start for a minute).
    if (items.size() > kCapacity)
        Log::error("logic::download::HttpManager(%d)::State file holds %d elements, only the first %d read",
                   __LINE__, static_cast<int>(items.size()), static_cast<int>(kCapacity));
    for (json::Value::ArrayIndex i = 0; i < items.size() && i < kCapacity && tasks_.size() < kCapacity; ++i) {
        if (items[i].type() != json::objectValue)
            continue;
        Log::info("logic::download::HttpManager(%d)::Loaded tasks start(%d)", __LINE__, static_cast<int>(i));
        bool channel = false;
        const json::Value element = mendedElement(items[i], channel);
        if (!channel) {
            loadItem(element);
            Log::info("logic::download::HttpManager(%d)::Loaded tasks end(%d)", __LINE__,
                      static_cast<int>(i));
            continue;
        }
        json::Value params(json::objectValue);
        params["taskid"] = json::Value(element["taskid"].asString());
        params["name"] = json::Value(element["name"].asString());
        params["filename"] = json::Value(element["filename"].asString());
        relocatePaths(params, element);
        params["downloadtype"] = json::Value(element["downloadtype"].asInt());
        params["mediatype"] = json::Value(element["mediatype"].asString());
        params["url"] = json::Value(element["url"].asString());
        if (element.isMember("direct"))
            params["direct"] = json::Value(element["direct"].asString());
        // A state file is outside input too: a task whose paths leave the download folder is dropped.
        bool inside =
            root_.contains(params["filepath"].asString()) &&
            (params["filepath_tmp"].asString().empty() || root_.contains(params["filepath_tmp"].asString()));
        if (!inside || params["taskid"].asString().empty() || params["url"].asString().empty() ||
            byTaskId_.count(params["taskid"].asString()) != 0) {
            Log::error(
                "logic::download::HttpManager(%d)::Drop stored task(%s), file path(%s) outside the download "
                "folder, incomplete or its id taken",
                __LINE__, params["taskid"].asCString(), params["filepath"].asCString());
            continue;
        }
        std::string message;
        Entry entry = makeTask(params["url"].asString(), params, true, message);
        if (!entry.task)
            continue;
        entry.task->loadJson(element);
        entry.task->verifyLoaded();
        append(entry);
        Log::info("logic::download::HttpManager(%d)::Loaded tasks end(%d)", __LINE__, static_cast<int>(i));
    }
    Log::info("logic::download::HttpManager(%d)::Loaded tasks finish", __LINE__);
}

}  // namespace logic::download
