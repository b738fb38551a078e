/*
 * Keeps an ordered queue of downloads: a request is checked, turned into one of three kinds of
 * task, appended, and started when the parallel limit and the play or start condition allow.
 * Requests and a five-second timer both lead to schedule(), which picks the pending tasks, and
 * changes are then passed to saveTasks(). The list owns the tasks, while the lookups and the
 * active set only point into it, so they must change together. initialize() has to run on an
 * object already held by a shared_ptr, because the timer and the batched listing come back through
 * weak_from_this(). close() stops the tasks, writes the last state and empties the queue.
 */
#include "engine/download/HttpManager.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/ChannelManager.h"
#include "engine/download/Channel.h"
#include "engine/download/Channel2.h"
#include "engine/download/DownloadTask.h"
#include "engine/download/HttpItem.h"
#include "engine/download/WholeFile.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Text.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"

namespace logic::download {

// Complete only in this file, so the constructors and the destructor, which need the full type for
// the unique_ptr, have to stay here too.
struct HttpManager::Timer {
    explicit Timer(boost::asio::io_context& ioService) : timer(ioService) {}
    boost::asio::steady_timer timer;
};

using core::common::Log;

// The state number is the index into the table: 2 gives "finished", while -1 or 8 gives "unknown".
// A new state needs both a name at its place and a higher upper bound.
const char* stateName(int state) {
    static const char* const names[] = {"init",   "started", "finished", "pending",
                                        "failed", "paused",  "removed",  "converting"};
    return state >= 0 && state <= 7 ? names[state] : "unknown";
}

namespace {

const char* flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

HttpManager::HttpManager(boost::asio::io_context& ioService, logic::base::Manager& channels,
                         core::tarnel::Enviroment& enviroment, logic::base::EventListener* listener)
    : HttpManager(ioService, channels, enviroment, listener, protocol::base::Clock::steady()) {}

// The automatic mode is read from the settings here and not again in initialize(), so a later
// change of that setting does not reach this queue through it.
HttpManager::HttpManager(boost::asio::io_context& ioService, logic::base::Manager& channels,
                         core::tarnel::Enviroment& enviroment, logic::base::EventListener* listener,
                         protocol::base::Clock& clock)
    : ioService_(ioService),
      channels_(channels),
      enviroment_(enviroment),
      listener_(listener),
      clock_(clock),
      root_(enviroment.dataHome.empty() ? enviroment.dataDirectory : enviroment.dataHome),
      autoDownload_(enviroment.autoDownload),
      writer_(std::make_unique<FileWorker>(ioService)),
      stateWriter_(std::make_unique<FileWorker>(ioService)),
      remover_(std::make_unique<FileWorker>(ioService)),
      dataWriter_(std::make_unique<FileWorker>(ioService)),
      timer_(std::make_unique<Timer>(ioService)) {}

// The tasks are stopped in the body, while every member still exists, since each was made with a
// reference to this manager. Nothing is saved here; that is the work of close().
HttpManager::~HttpManager() {
    timer_->timer.cancel();
    for (auto& entry : tasks_)
        entry.task->stop();
}

bool HttpManager::openPlayChannels() const {
    return channels_.channelCount() > 0;
}

bool HttpManager::initialize() {
    // Built a second time so that a directory set after construction counts. The data home wins,
    // and the data directory stands in when it is empty.
    root_ = DownloadRoot(enviroment_.dataHome.empty() ? enviroment_.dataDirectory : enviroment_.dataHome);
    // Without a data directory there is no state file, nothing is loaded and the timer never
    // starts; initialized_ stays false, yet the call still succeeds.
    if (enviroment_.dataDirectory.empty())
        return true;
    initialized_ = true;
    stateFilePath_ = enviroment_.dataDirectory + "/" + kStateFileName;
    core::common::replaceAll(stateFilePath_, "\\", "/");
    Log::info("logic::download::HttpManager(%d)::Initialize from state file(%s),auto download(%s)", __LINE__,
              stateFilePath_.c_str(), flag(autoDownload_));
    // What a kill left of earlier removals goes now.
    if (core::common::File::exists(discardFolder())) {
        // The job holds copies of the root and the folder name, so it does not depend on the
        // manager while it runs on the worker.
        remover_->post([root = root_, folder = discardFolder()] { root.removeTree(folder); });
    }
    loadTasks();
    if (autoDownload_ && openPlayChannels())
        suspendDownloads();
    // Comes after loading, so the restored tasks can take part, and after the suspension above, so
    // tasks stopped for playback are not counted as running.
    schedule(true);
    startTimer();
    return true;
}

void HttpManager::close() {
    timer_->timer.cancel();
    for (auto& entry : tasks_)
        entry.task->stop();
    // The last save is written here and now, after every one still on its way (an index save waits
    // on the data writer for the bytes it counts).
    dataWriter_->drain();
    writer_->drain();
    // Emptied before the direct write below, so that an older save still queued cannot land on the
    // state file after the newer one.
    stateWriter_->drain();
    // Stays true when there is no state file to write, so waits are then answered as saved.
    bool saved = true;
    if (initialized_ && !stateFilePath_.empty())
        saved = writeWholeFile(stateFilePath_, stateText(stateElements(), lastSaveTime_));
    saveWanted_ = savePosted_ = saveWriting_ = false;
    // This write holds every change still waiting for its own.
    releaseWaits(UINT64_MAX, saved);
    // The lookups hold iterators into the list and the active set holds raw pointers, so all three
    // are cleared before the list destroys its entries.
    byTaskId_.clear();
    byFilePath_.clear();
    active_.clear();
    tasks_.clear();
    initialized_ = false;
}

// Picks the kind of task from the request: a downloadtype other than 1 gives an HttpItem, 1 with
// mediatype "m3u8" a Channel, and 1 with another mediatype a Channel2. Failure is told by an Entry
// whose task is null, with the reason in `message`.
HttpManager::Entry HttpManager::makeTask(const std::string& url, const json::Value& params, bool restored,
                                         std::string& message) {
    Entry entry;
    if (params["downloadtype"].asInt() != 1) {
        auto task = std::make_shared<HttpItem>(*this);
        // A restored item skips fill() and is returned without its url and params applied; a new
        // one is refused when fill() fails.
        if (!restored && !task->fill(url, params)) {
            message = "file path is invalid";
            return Entry{};
        }
        // The raw pointer is the common interface, and the shared_ptr<void> beside it keeps the
        // concrete object alive and destroys it as its real type. The two must be copied and
        // dropped together.
        entry.task = task.get();
        entry.owner = task;
        return entry;
    } else if (params["mediatype"].asString() == "m3u8") {
        auto task = std::make_shared<Channel>(*this, params, url, restored);
        entry.task = task.get();
        entry.owner = task;
    } else {
        // Every other kind is one file over HTTP with range resume.
        auto task = std::make_shared<Channel2>(*this, params, url, restored);
        entry.task = task.get();
        entry.owner = task;
    }
    if (entry.task->filePath().empty()) {
        message = "file path is invalid";
        return Entry{};
    }
    return entry;
}

namespace {

// An address a download can be fetched from: "http", "https" or "ftp", a host, and no control
// characters (an address that did not decode, or one that would split a request line).
bool isDownloadAddress(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    std::string name = url.substr(0, scheme);
    core::common::makeLower(name);
    if (name != "http" && name != "https" && name != "ftp")
        return false;
    const size_t hostEnd = url.find_first_of("/?#", scheme + 3);
    const std::string authority =
        url.substr(scheme + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme - 3);
    const size_t at = authority.rfind('@');
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host[0] == ':')
        return false;
    // Read as unsigned, because with a signed char the bytes from 0x80 up would be negative and a
    // UTF-8 address would fail the test below 0x20.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

// Returns 1 for a task added, 0 when the task it meets has already finished, -1 when that task is
// unfinished, -2 for a bad address, -3 for a full queue and -4 for a bad text or path. `readd`
// replaces the task met instead of reporting it.
int HttpManager::createTask(const std::string& url, const json::Value& params,
                            const std::map<std::string, std::string>&, bool readd, std::string& message) {
    if (url.empty()) {
        Log::info("logic::download::HttpManager(%d)::Invalid channel url", __LINE__);
        message = "Invalid channel url";
        return -2;
    }
    std::string filePath = params["filepath"].asString();
    std::string taskId = params["taskid"].asString();
    // An id derived from the address makes a second request for the same address meet the first
    // task, even when neither names an id.
    if (taskId.empty())
        taskId = core::common::md5Hex(url, false);
    if (filePath.empty()) {
        Log::info("logic::download::HttpManager(%d)::Invalid file path, task id(%s) failed", __LINE__,
                  taskId.c_str());
        message = "file path is empty";
        return -4;
    }
    for (const char* name : {"taskid", "filepath", "name", "filename", "fileext", "apptag", "mediatype"}) {
        if (params[name].asString().size() > kMaxTextBytes || url.size() > kMaxTextBytes) {
            message = "text too long";
            return -4;
        }
        // These texts go into logs, the state file and file names, where a line break or a zero byte
        // would start a line or end a name of their own.
        if (params[name].asString().find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            message = "invalid character in " + std::string(name);
            return -4;
        }
    }
    if (!isDownloadAddress(url)) {
        Log::info("logic::download::HttpManager(%d)::Invalid channel url, task id(%s)", __LINE__,
                  taskId.c_str());
        message = "Invalid channel url";
        return -2;
    }
    if (root_.confine(filePath).empty()) {
        message = "file path is invalid";
        return -4;
    }
    if (const Position clash = findClash(taskId, filePath); clash != tasks_.end()) {
        DownloadTask* task = clash->task;
        if (!readd) {
            Log::info("logic::download::HttpManager(%d)::Already exists task, task id(%s), ignore", __LINE__,
                      taskId.c_str());
            message = task->state() == kStateFinished ? "file download completed" : "task already exist";
            return task->state() == kStateFinished ? 0 : -1;
        }
        // Holds the task past take(), which drops the list's own reference to it.
        auto hold = clash->owner;
        task->stop();
        take(clash);
    }
    // Tested after the replaced task has left, so a re-add works on a full queue: 1000 tasks
    // become 999 and the new one fits.
    if (tasks_.size() >= kCapacity) {
        Log::info("logic::download::HttpManager(%d)::Capacity overflow %d item(s), add task id(%s) failed",
                  __LINE__, static_cast<int>(tasks_.size()), taskId.c_str());
        message = "Capacity overflow";
        return -3;
    }
    // A copy, so that a derived id reaches the task as if the caller had sent it.
    json::Value taskParams = params;
    taskParams["taskid"] = json::Value(taskId);
    Entry entry = makeTask(url, taskParams, false, message);
    if (!entry.task)
        return -4;
    append(entry);
    Log::info(
        "logic::download::HttpManager(%d)::Add new task id(%s) OK, total %d download(s) now, auto "
        "download(%s), start download(%s),channel count(%d)",
        __LINE__, taskId.c_str(), static_cast<int>(tasks_.size()), flag(autoDownload_), flag(startRequested_),
        static_cast<int>(channels_.channelCount()));
    // No save inside the round: the one right after it covers both the new task and whatever the
    // round started.
    schedule(false);
    saveTasks();
    message = "add task success";
    return 1;
}

// With a task id it acts on that task alone; with an empty one it walks the queue in order until
// an action ends the walk. Returns false when no task was affected, and then neither a round nor a
// save follows.
bool HttpManager::doAction(const std::string& action, const std::string& taskId, const json::Value& params) {
    // Removing needs a named task: a request without one never takes a task, let alone its files.
    bool removing = action == "remove" || action == "delete" || action == "deleteall";
    // So does moving one in the queue.
    bool moving = action == "prefer" || action == "up" || action == "down";
    if ((removing || moving) && taskId.empty())
        return false;
    int affected = 0;
    // Acts on one task; false ends the walk.
    const auto act = [&](Position it) {
        // Held here: the task may leave the queue below.
        Entry entry = *it;
        DownloadTask* task = entry.task;
        Log::info(
            "logic::download::HttpManager(%d)::Do download action, task id(%s), action(%s), download "
            "state(%s) ",
            __LINE__, task->taskId().c_str(), action.c_str(), stateName(task->state()));
        // The saved element is shared between copies of an Entry, so this reset also reaches the
        // one in the queue and the next save builds its text anew.
        entry.saved->text.reset();
        // The action may make the task pending again after a round had dropped it from the active
        // set. If it does not, the next round drops it once more.
        active_.insert(task);
        if (removing) {
            bool deleting = action == "deleteall" || params["del_file"].asInt() == 1;
            // Told before the stop, so the task already knows whether its files stay when it ends.
            task->setKeepFiles(!deleting);
            task->stop();
            if (deleting)
                task->deleteFiles();
            take(it);
            ++affected;
            return false;
        }
        if (moving) {
            // Counted even when the task is already at that end of the queue, so such a request
            // succeeds without changing the order.
            ++affected;
            if (action == "prefer" && it != tasks_.begin()) {
                // `after` is taken before the splice, since it marks where the orders are still
                // right. Moving C to the front of A1 B2 C3 D4 gives C1 A2 B3, and D keeps 4.
                const Position after = std::next(it);
                tasks_.splice(tasks_.begin(), tasks_, it);
                renumber(tasks_.begin(), after);
            } else if (action == "up" && it != tasks_.begin()) {
                // Swaps with the task in front and renumbers just those two: from A1 B2 C3, moving
                // C up gives A1 C2 B3.
                const Position before = std::prev(it);
                tasks_.splice(before, tasks_, it);
                renumber(it, std::next(before));
            } else if (action == "down" && std::next(it) != tasks_.end()) {
                // Moves the following task in front of this one, which swaps the pair; from A1 B2
                // C3, moving A down gives B1 A2 C3.
                const Position after = std::next(it);
                tasks_.splice(it, tasks_, after);
                renumber(after, std::next(it));
            }
            return false;
        }
        if (!task->isChannel() && (action == "pause" || action == "resume")) {
            // A file item is paused or made pending here; a state that forbids the action ends the walk.
            int state = task->state();
            // Pausing is allowed while pending or started, resuming while paused, failed or
            // pending. Resuming a pending item changes nothing but still counts as affected.
            bool allowed = action == "pause"
                               ? state == kStatePending || state == kStateStarted
                               : state == kStatePaused || state == kStateFailed || state == kStatePending;
            if (!allowed)
                return false;
            if (action == "pause")
                task->pause();
            else
                task->state() = kStatePending;
            ++affected;
        } else if (!task->isChannel() || task->doAction(action, params)) {
            ++affected;
        }
        return true;
    };
    if (!taskId.empty()) {
        // Ids are unique in the queue: the task is looked up, not searched for.
        if (const auto found = byTaskId_.find(taskId); found != byTaskId_.end())
            act(found->second);
    } else {
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            // The iterator moves on before the action, so the walk does not depend on the entry at
            // hand keeping its place.
            const Position at = it++;
            if (!act(at))
                break;
        }
    }
    Log::info(
        "logic::download::HttpManager(%d)::total %d download(s) now, affect count(%d), auto download(%s), "
        "start download(%s),channel count(%d)",
        __LINE__, static_cast<int>(tasks_.size()), affected, flag(autoDownload_), flag(startRequested_),
        static_cast<int>(channels_.channelCount()));
    if (affected == 0)
        return false;
    schedule(false);
    saveTasks();
    return true;
}

bool HttpManager::startDownload() {
    // Starting and stopping by request belong to the manual mode; in automatic mode playback
    // decides, and both calls are refused.
    if (autoDownload_) {
        Log::info("logic::download::HttpManager(%d)::start download failed", __LINE__);
        return false;
    }
    startRequested_ = true;
    schedule(true);
    Log::info("logic::download::HttpManager(%d)::start download ...", __LINE__);
    return true;
}

bool HttpManager::stopDownload() {
    if (autoDownload_) {
        Log::info("logic::download::HttpManager(%d)::stop download failed", __LINE__);
        return false;
    }
    Log::info("logic::download::HttpManager(%d)::stop download ...", __LINE__);
    // Cleared before the suspension, so that a round asked for by a task being suspended returns
    // early and starts nothing.
    startRequested_ = false;
    suspendDownloads();
    return true;
}

void HttpManager::suspendDownloads() {
    int suspended = 0;
    // A copy: a task may end as it is suspended.
    for (DownloadTask* task : std::vector<DownloadTask*>(active_.begin(), active_.end())) {
        // An earlier suspend in this loop may have taken the task out of the active set, so
        // membership is tested before the pointer is used. Converting tasks are left to go on.
        if (active_.count(task) != 0 && task->state() == kStateStarted) {
            task->suspend();
            ++suspended;
        }
    }
    if (suspended > 0)
        saveTasks();
}

// Starts pending tasks in queue order up to the parallel limit. Does nothing on an empty queue,
// while the network is unknown, while something plays in automatic mode, or before a start request
// in manual mode. `save` is false when the caller saves right afterwards itself.
void HttpManager::schedule(bool save) {
    if (tasks_.empty() || enviroment_.isNetworkUnknown())
        return;
    if (autoDownload_ ? openPlayChannels() : !startRequested_)
        return;
    uint64_t running = 0;
    std::vector<DownloadTask*> waiting;
    for (auto it = active_.begin(); it != active_.end();) {
        const int state = (*it)->state();
        // Converting holds a slot just as downloading does. With a limit of 3, one task started
        // and one converting, a single pending task can start.
        if (state == kStateStarted || state == kStateConverting) {
            ++running;
        } else if (state == kStatePending) {
            waiting.push_back(*it);
        } else {
            // Finished, failed, paused and other idle tasks leave the set here, which keeps later
            // rounds short on a long queue.
            it = active_.erase(it);
            continue;
        }
        ++it;
    }
    if (enviroment_.downloadParallelCount > 0)
        parallelLimit_ = static_cast<uint64_t>(enviroment_.downloadParallelCount);
    // A task that ends while it starts asks for a round of its own, which runs after this one rather
    // than inside it, so that the count of running tasks stays true.
    if (scheduling_) {
        // Reached when start() below calls back into this method. The outer round works on its own
        // list, so the erasing done above by the inner call does not disturb it.
        rescheduleWanted_ = true;
        return;
    }
    scheduling_ = true;
    int started = 0;
    // In queue order; nothing leaves the queue while tasks start.
    std::sort(waiting.begin(), waiting.end(),
              [](DownloadTask* a, DownloadTask* b) { return a->order() < b->order(); });
    for (DownloadTask* task : waiting) {
        if (running >= parallelLimit_)
            break;
        // Starting an earlier task may have changed the state of this one since the list was made.
        if (task->state() != kStatePending)
            continue;
        task->start();
        // Counted even if the task ended inside start(). With a limit of 3 and two running, such a
        // task fills the last slot for this round; the follow-up round counts two again and can
        // start the next one.
        ++running;
        ++started;
    }
    scheduling_ = false;
    if (rescheduleWanted_) {
        // Cleared before the call, because the new round may set it again for itself.
        rescheduleWanted_ = false;
        schedule(save);
    }
    if (started == 0)
        return;
    if (save)
        saveTasks();
    Log::info(
        "logic::download::HttpManager(%d)::Schedule %d new download(s), %d downloading item(s), total %d "
        "download(s) now",
        __LINE__, started, static_cast<int>(running), static_cast<int>(tasks_.size()));
}

void HttpManager::describe(DownloadTask* task, json::Value& element) {
    if (task->isChannel()) {
        task->stateJson(element);
    } else {
        task->itemJson(element, true);
    }
}

void HttpManager::getDownloadStates(json::Value& resources) {
    for (auto& entry : tasks_) {
        json::Value element(json::objectValue);
        describe(entry.task, element);
        resources.append(element);
    }
}

// What one listing carries from turn to turn. The copied entries share ownership of their tasks,
// so a task removed in the meantime can still be described.
struct HttpManager::Listing {
    std::vector<Entry> entries;
    size_t next = 0;
    std::string text;
    std::function<void(std::string)> done;
};

void HttpManager::listDownloadStates(std::function<void(std::string elements)> done) {
    auto listing = std::make_shared<Listing>();
    listing->entries.assign(tasks_.begin(), tasks_.end());
    listing->done = std::move(done);
    continueListing(listing);
}

// With 120 tasks the batches are 50, 50 and 20, the first one built within the original call. A
// queue of up to 50 tasks is therefore answered before listDownloadStates() returns.
void HttpManager::continueListing(const std::shared_ptr<Listing>& listing) {
    size_t end = std::min(listing->entries.size(), listing->next + kListBatch);
    for (; listing->next < end; ++listing->next) {
        json::Value element(json::objectValue);
        describe(listing->entries[listing->next].task, element);
        if (!listing->text.empty())
            listing->text += ',';
        listing->text += element.toFastString();
    }
    if (listing->next >= listing->entries.size()) {
        listing->done(std::move(listing->text));
        return;
    }
    // The posted step holds the manager weakly, so a listing under way does not keep it alive.
    std::weak_ptr<HttpManager> weak = weak_from_this();
    boost::asio::post(ioService_, [weak, listing] {
        if (auto self = weak.lock())
            self->continueListing(listing);
    });
}

void HttpManager::getChannelStates(const json::Value&, json::Value& report) {
    json::Value& channels = report["channels"];
    // The report gets an array even when no channel task is running; an array already there is
    // added to.
    if (channels.isNull())
        channels = json::Value(json::arrayValue);
    for (auto& entry : tasks_) {
        if (entry.task->isChannel() && entry.task->state() == kStateStarted) {
            json::Value element(json::objectValue);
            entry.task->stateJson(element);
            channels.append(element);
        }
    }
}

void HttpManager::append(Entry entry) {
    const Position at = tasks_.insert(tasks_.end(), std::move(entry));
    // The entry is already in the list, so its size is the order of the last task.
    at->task->order() = static_cast<int>(tasks_.size());
    byTaskId_.emplace(at->task->taskId(), at);
    byFilePath_.emplace(at->task->filePath(), at);
    // Added whatever its state; the next round that gets as far as its scan drops it if it is
    // neither pending nor running.
    active_.insert(at->task);
}

// Removes the task from both lookups and the active set while its id and path can still be read,
// then from the list, and returns the position after it. A caller that needs the task afterwards
// must hold its owner.
HttpManager::Position HttpManager::take(Position at) {
    if (const auto found = byTaskId_.find(at->task->taskId());
        found != byTaskId_.end() && found->second == at)
        byTaskId_.erase(found);
    // Several tasks can share a path, such as finished ones beside a new one, so the entry is
    // matched by its position. The loop ends at the erase, which makes the iterator invalid.
    for (auto [it, end] = byFilePath_.equal_range(at->task->filePath()); it != end; ++it) {
        if (it->second == at) {
            byFilePath_.erase(it);
            break;
        }
    }
    active_.erase(at->task);
    const Position next = tasks_.erase(at);
    renumber(next, tasks_.end());
    return next;
}

void HttpManager::renumber(Position from, Position to) {
    // Counts on from the task in front, whose order must already be right, or from 1 at the head
    // of the queue.
    int order = from == tasks_.begin() ? 1 : std::prev(from)->task->order() + 1;
    for (auto it = from; it != to; ++it)
        it->task->order() = order++;
}

// An equal id clashes in any state, an equal path only while that task is unfinished, so a
// finished file can be downloaded again under another id. When both kinds match, the lower order
// wins.
HttpManager::Position HttpManager::findClash(const std::string& taskId, const std::string& filePath) {
    Position first = tasks_.end();
    const auto earlier = [&](Position candidate) {
        if (first == tasks_.end() || candidate->task->order() < first->task->order())
            first = candidate;
    };
    if (const auto found = byTaskId_.find(taskId); found != byTaskId_.end())
        earlier(found->second);
    for (auto [it, end] = byFilePath_.equal_range(filePath); it != end; ++it) {
        if (it->second->task->state() != kStateFinished)
            earlier(it->second);
    }
    return first;
}

// Arms a single wait; onTimer() arms the next after its work, so rounds do not pile up.
void HttpManager::startTimer() {
    timer_->timer.cancel();
    timer_->timer.expires_after(std::chrono::seconds(5));
    std::weak_ptr<HttpManager> weak = weak_from_this();
    timer_->timer.async_wait([weak](const boost::system::error_code& error) {
        // A cancelled wait arrives with an error, but one that had already expired can still
        // arrive without it after close(); the initialized_ test stops that one.
        auto self = weak.lock();
        if (!self || error || !self->initialized_)
            return;
        self->onTimer();
    });
}

// Playback, the network state and the parallel limit are looked at again here, so a change in them
// takes effect at the next tick without a request.
void HttpManager::onTimer() {
    if (autoDownload_ && openPlayChannels())
        suspendDownloads();
    schedule(true);
    startTimer();
}

}  // namespace logic::download
