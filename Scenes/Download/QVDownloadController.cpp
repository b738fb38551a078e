/*
 * Runs a queue of video downloads, handing one item at a time to a streaming engine reached over
 * HTTP on the local machine. currentItem holds the single slot: start fills it, and finish, fail,
 * pauseItem and deleteItem free it and move on to the next Unstart item. While anything is
 * Downloading, a timer asks the engine for its tasks and carries their state over to the items.
 * Status changes are saved, so that a later process can match its items to the engine's tasks by
 * key. No locks are taken, so calls, timer ticks and address answers must share one thread.
 */
#include "Scenes/Download/QVDownloadController.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "App/API/Models/DownloadItem.h"
#include "App/API/QVLogger.h"
#include "App/GlobalSingleton.h"
#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnService.h"
#include "engine/front/wrapper/VrnUrl.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "stream/ExternalStreamFetcher.h"
#include "stream/NetsStreamFetcher.h"
#include "stream/OrvuStreamFetcher.h"
#include "stream/QVResolution.h"

namespace {

// A missing index stays a missing level instead of being read as index 0.
std::optional<QVResolution> levelFromStore(std::optional<std::int64_t> index) {
    return index ? qv_resolution::fromIndex(static_cast<int>(*index)) : std::nullopt;
}

// Looks the stored number up in the enum's own table of value and number pairs. A number the table
// lacks gives the fallback, so a record can't produce a value outside the enum.
template <class E>
E enumFromRaw(std::int64_t raw, E fallback) {
    for (const auto& [value, stored] : QVEnumTraits<E>::cases) {
        if (stored == raw) {
            return value;
        }
    }
    return fallback;
}

namespace fs = std::filesystem;

constexpr const char* kLocalPlaylist = "movie_local.m3u8";
constexpr const char* kEnginePlaylist = "index.m3u8";
constexpr const char* kDownloadStateNotification = "PN_feedback_download_satte";
constexpr double kPollSeconds = 1.0;

// The engine's local API root, empty while no engine runs.
std::string engineRoot() {
    auto engine = GlobalSingleton::vrnEngine();
    int port = engine ? engine->port() : 0;
    return port > 0 ? "http://127.0.0.1:" + std::to_string(port) : std::string();
}

// One request to the engine's local API; its JSON answer, or a discarded value when none came.
nlohmann::json askEngine(const std::string& target) {
    std::string root = engineRoot();
    if (root.empty()) {
        return nlohmann::json::value_t::discarded;
    }
    // The reply is the return value, so the calling thread waits here until the engine answers or
    // the request gives up.
    VrnReply reply = vrnGet(root + target, 10);
    if (!reply.body) {
        return nlohmann::json::value_t::discarded;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, the same result
    // as no answer. Callers therefore need only one check, is_object().
    return nlohmann::json::parse(*reply.body, nullptr, false);
}

// Folds no engine, no reply and an answer of the wrong shape into -100, which none of the callers
// accept as success.
int answerCode(const nlohmann::json& answer) {
    if (!answer.is_object() || !answer.contains("state") || !answer["state"].is_object()) {
        return -100;
    }
    const auto& code = answer["state"]["code"];
    return code.is_number_integer() ? code.get<int>() : -100;
}

// Only code 1 counts as done. `extra` is appended as it stands, so it must begin with "&" and its
// values must already be escaped.
bool engineAction(const std::string& action, const std::string& taskId, const std::string& extra = "") {
    return answerCode(askEngine("/download/" + action + "?taskid=" + vrnEscapeUrl(taskId) + extra)) == 1;
}

std::string downloadFolder() {
    return GlobalSingleton::shared()->downloadFolderPath.value_or("");
}

// True when `path` names something strictly inside the download folder, whatever links or ".." it holds.
bool insideDownloadFolder(const std::string& path) {
    std::string root = downloadFolder();
    if (root.empty() || path.empty()) {
        return false;
    }
    // weakly_canonical also resolves paths whose last parts don't exist yet, which is the case
    // before the first download into a folder. The error_code form reports trouble as an error
    // instead of throwing, and that counts as outside.
    std::error_code error;
    fs::path base = fs::weakly_canonical(root, error);
    if (error) {
        return false;
    }
    fs::path target = fs::weakly_canonical(path, error);
    if (error || target == base) {
        return false;
    }
    // Compares whole path components, not characters. With base /a/dl, the target /a/dl/x runs
    // through all of base and passes, while /a/dl2/x already differs at "dl" and is refused.
    auto [end, _] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return end == base.end();
}

// The play address of the level asked for, else of the best level below it, else of the first level.
std::optional<std::string> addressForLevel(const std::vector<QVResolutionItemPtr>& levels,
                                           std::optional<QVResolution> wanted) {
    // Levels without an address are skipped, so `best` can always give one. With index 2 wanted
    // and 3, 0, 1 offered, `best` goes from 3 to 0 and then to 1. If only 3 and 4 are offered, it
    // stays at 3, the first. With no level wanted, the first usable one wins.
    QVResolutionItemPtr best;
    for (const auto& level : levels) {
        if (!level || level->urlList.empty()) {
            continue;
        }
        if (!best) {
            best = level;
        }
        if (!wanted) {
            break;
        }
        if (level->resolution == *wanted) {
            best = level;
            break;
        }
        int index = qv_resolution::index(level->resolution);
        // A lower level replaces `best` in two cases: `best` is still above the wanted level, or
        // the new one is closer to it from below.
        if (index < qv_resolution::index(*wanted) &&
            (qv_resolution::index(best->resolution) > qv_resolution::index(*wanted) ||
             index > qv_resolution::index(best->resolution))) {
            best = level;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return best->urlList.front().absoluteString();
}

// Picks the fetcher by the item's source, with the external one for every source that isn't named
// here. The answer is called with no address when the fetch brings no usable level, and start
// turns that into a failure.
void findAddressThroughFetcher(const QVDownloadItemPtr& item, QVDownloadController::AddressAnswer answer) {
    std::shared_ptr<QVResolutionStreamFetcher> fetcher;
    if (item->source == "orvu") {
        fetcher = std::make_shared<OrvuStreamFetcher>(item->vid, StreamType::m3u8);
    } else if (item->source == "nets") {
        fetcher = std::make_shared<NetsStreamFetcher>(item->vid, StreamType::m3u8);
    } else {
        fetcher = std::make_shared<ExternalStreamFetcher>(item->vid, StreamType::m3u8);
    }
    // The fetcher lives until it has answered; the holder, not the fetcher's own completion, keeps it.
    auto holder = std::make_shared<std::shared_ptr<QVResolutionStreamFetcher>>(fetcher);
    auto wanted = item->exspectResolution;
    fetcher->startFetch([holder, wanted, answer](const std::shared_ptr<Error>&) {
        // Emptying the holder ends the cycle in which the completion keeps the fetcher and the
        // fetcher may keep the completion. `done` keeps the fetcher alive until its levels have
        // been read.
        auto done = std::exchange(*holder, nullptr);
        std::optional<std::string> address;
        if (done && done->resolutionItems) {
            address = addressForLevel(*done->resolutionItems, wanted);
        }
        answer(address);
    });
}

// The player's feedback counts the downloads of outside pages only: "5" once data arrives, "6" on failure.
void tellDownloadState(QVDownloadItem& item, const char* state) {
    if (item.source == "orvu" || item.source == "nets") {
        return;
    }
    // Each state has its own flag, and exchange sets it while reading the old value. An item
    // therefore posts "5" and "6" at most once each, although takeProgress reports data on every
    // poll. saveToDB doesn't write the flags, so they last only as long as the item object.
    bool& told = std::string_view(state) == "5" ? item.toldDataStart : item.toldFailure;
    if (std::exchange(told, true)) {
        return;
    }
    NotificationCenter::defaultCenter().postNotificationName(kDownloadStateNotification,
                                                             std::make_shared<std::string>(state));
}

// The engine's download tasks by task id; none when no engine answers.
std::map<std::string, nlohmann::json> engineTasks() {
    std::map<std::string, nlohmann::json> tasks;
    auto answer = askEngine("/state/downloads");
    if (!answer.is_object() || !answer.contains("state") || !answer["state"].is_object() ||
        !answer["state"].contains("resources") || !answer["state"]["resources"].is_array()) {
        return tasks;
    }
    for (const auto& task : answer["state"]["resources"]) {
        if (task.is_object() && task.contains("taskid") && task["taskid"].is_string()) {
            tasks.emplace(task["taskid"].get<std::string>(), task);
        }
    }
    return tasks;
}

// A task without a readable state name gives an empty string, which matches none of the states
// tested for, so such a task is neither finished, failed nor running.
std::string taskState(const nlohmann::json& task) {
    return task.contains("stateName") && task["stateName"].is_string() ? task["stateName"].get<std::string>()
                                                                       : std::string();
}

bool taskRuns(const nlohmann::json& task) {
    auto state = taskState(task);
    return state == "started" || state == "pending" || state == "converting";
}

// The text is shown with the engine's number in it: errorCode 7 ends in （错误 7）, and a missing or
// non-integer code is shown as 0.
std::string taskFailure(const nlohmann::json& task) {
    int error = task.contains("errorCode") && task["errorCode"].is_number_integer()
                    ? task["errorCode"].get<int>()
                    : 0;
    return "片源或网络出错（错误 " + std::to_string(error) + "）";
}

// Progress and size as the engine counts them; true when data has arrived.
bool takeProgress(QVDownloadItem& item, const nlohmann::json& task) {
    if (task.contains("progress") && task["progress"].is_number()) {
        item.progress = std::clamp(task["progress"].get<double>(), 0.0, 100.0);
    }
    // A size of zero or none leaves the earlier size in place, so a restored total isn't wiped by
    // a task that has nothing to report yet.
    if (task.contains("finishedSize") && task["finishedSize"].is_number() &&
        task["finishedSize"].get<double>() > 0) {
        item.totalBytes = static_cast<std::uint64_t>(task["finishedSize"].get<double>());
    }
    // Judged by the item, not by this task alone, so a size restored from the store counts as data
    // as well.
    return item.progress > 0 || item.totalBytes > 0;
}

// Pauses the item's task and takes what the engine holds of it then, which may have moved on since the
// last look.
void pauseInEngine(QVDownloadItem& item) {
    if (item.key.empty() || !engineAction("pause", item.key)) {
        return;
    }
    auto tasks = engineTasks();
    if (auto found = tasks.find(item.key); found != tasks.end()) {
        takeProgress(item, found->second);
    }
}

}  // namespace

// A new item asks for the first of the preferred levels. With no preferences the level stays
// unset, and addressForLevel then takes the first level that has an address.
QVDownloadItem::QVDownloadItem() : startTime(std::chrono::system_clock::now()) {
    auto levels = preferredResolutionLevels();
    if (!levels.empty()) {
        exspectResolution = levels.front();
    }
}

// Rebuilds an item from its stored record, the reverse of saveToDB. Progress and the failure text
// aren't stored; adoptEngineTasks fills in progress again when the engine still holds the task.
QVDownloadItem::QVDownloadItem(std::shared_ptr<DownloadItem> record) : record_(std::move(record)) {
    if (!record_) {
        return;
    }
    setStatusRawValue(record_->status());
    beforeStatus = status;
    key = record_->key();
    aid = record_->aid();
    vid = record_->vid();
    type = record_->type();
    source = record_->source();
    label = record_->label();
    vtitle = record_->vtitle();
    atitle = record_->atitle();
    vimage = record_->vimage();
    aimage = record_->aimage();
    order = record_->order();
    cid = record_->cid();
    auto path = record_->destinationPath();
    // The store writes an unset path as an empty string, so an empty one is read back as unset.
    if (!path.empty()) {
        destinationPath = path;
    }
    fileType = enumFromRaw(record_->fileType(), QVDownloadItemType::Unknown);
    // The store keeps one level: the one downloaded once finished, the one asked for until then.
    exspectResolution = levelFromStore(record_->resolutionLevel());
    if (status == QVDownloadItemStatus::Finished) {
        downloadResolution = exspectResolution;
    }
    watchFlag = record_->watchFlag();
    startTime = record_->startTime().value_or(startTime);
    finishTime = record_->finishTime();
    playTime = record_->playTime();
    totalBytes = record_->totalBytes();
}

// Ignores numbers outside 0 to Failured and keeps the current status. This relies on Failured
// being the highest status, so a new status placed after it would be dropped on loading.
void QVDownloadItem::setStatusRawValue(std::int64_t raw) {
    if (raw >= 0 && raw <= static_cast<std::int64_t>(QVDownloadItemStatus::Failured)) {
        status = static_cast<QVDownloadItemStatus>(raw);
    }
}

void QVDownloadItem::cancelDownload() {
    if (status == QVDownloadItemStatus::Finished) {
        return;
    }
    // The engine would otherwise go on with the task, in this process and the next, behind a paused row.
    if (status == QVDownloadItemStatus::Downloading) {
        pauseInEngine(*this);
    }
    // Remembers the pause in beforeStatus only when the item wasn't paused automatically, so an
    // automatic pause leaves the earlier status there.
    if (!autoPauseFlag) {
        beforeStatus = QVDownloadItemStatus::Paused;
    }
    status = QVDownloadItemStatus::Paused;
    saveToDB();
}

// May be called again without harm, since an existing record is kept. It returns false when there
// is no store; the item can still be used, but saveToDB then does nothing.
bool QVDownloadItem::createRecord() {
    if (record_) {
        return true;
    }
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return false;
    }
    record_ = context->create<DownloadItem>();
    return record_ != nullptr;
}

void QVDownloadItem::saveToDB() {
    if (!record_) {
        return;
    }
    record_->setStatus(static_cast<std::int64_t>(status));
    record_->setStartTime(startTime);
    record_->setKey(key);
    record_->setAid(aid);
    record_->setVid(vid);
    record_->setType(type);
    record_->setSource(source);
    record_->setLabel(label);
    record_->setVtitle(vtitle);
    record_->setAtitle(atitle);
    record_->setVimage(vimage);
    record_->setAimage(aimage);
    record_->setOrder(order);
    record_->setCid(cid);
    record_->setDestinationPath(destinationPath.value_or(""));
    record_->setFileType(static_cast<std::int64_t>(fileType));
    // The record has room for one level. The downloaded level wins over the one asked for, which
    // matches how the constructor reads the field back by status.
    auto level = downloadResolution ? downloadResolution : exspectResolution;
    record_->setResolutionLevel(level ? std::optional<std::int64_t>(qv_resolution::index(*level))
                                      : std::nullopt);
    record_->setWatchFlag(watchFlag);
    record_->setFinishTime(finishTime);
    record_->setPlayTime(playTime);
    record_->setTotalBytes(totalBytes);
    if (auto context = CoreDataStack::defaultContext()) {
        context->saveAndWait();
    }
}

// addressFinder must be set before loadFromDB, because loading can start a transfer at once and
// that may need an address.
QVDownloadController::QVDownloadController() : addressFinder(findAddressThroughFetcher) {
    if (auto folder = downloadFolder(); !folder.empty()) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }
    loadFromDB();
}

// The first call builds the controller, which loads the store and may resume a download. Nothing
// reached from the constructor may call shared(), as that would enter the same initialisation
// again.
QVDownloadController& QVDownloadController::shared() {
    static QVDownloadController controller;
    return controller;
}

// Joins both ids and turns every byte outside letters, digits, "_" and "-" into "-", so an id
// can't add a path separator or a dot. For example, "a/1" and "v.2" give "a-1_v-2". start uses the
// result both as the folder name and as the engine's task id.
std::string QVDownloadController::itemFolderName(const std::string& aid, const std::string& vid) {
    std::string name = aid + "_" + vid;
    for (char& c : name) {
        bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-';
        if (!kept) {
            c = '-';
        }
    }
    return name;
}

// Replaces every item object with a new one from the store, so pointers to earlier items no longer
// belong to the queue.
void QVDownloadController::loadFromDB() {
    allItems.clear();
    currentItem.reset();
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    for (auto& record : context->findAll<DownloadItem>()) {
        allItems.push_back(std::make_shared<QVDownloadItem>(record));
    }
    adoptEngineTasks();
}

// Wi-Fi always allows downloads, mobile data only when the setting does, and any other status
// counts as no network.
bool QVDownloadController::networkAllowsDownloads() {
    long status = GlobalSingleton::shared()->networkStatusValue();
    return status == ReachableViaWiFi ||
           (status == ReachableViaWWAN && DownLoadConfig::defaultConfig().allowDownload3G());
}

// Brings the stored items in line with what the engine holds after a load. Say A, B and C were all
// downloading: with a usable network A is started again, while B and C are paused in the engine
// and wait as Unstart. Without one, all three become Paused with autoPauseFlag set, so
// resumeAutoPauseItems can bring them back.
void QVDownloadController::adoptEngineTasks() {
    auto tasks = engineTasks();
    bool mayRun = networkAllowsDownloads();
    for (auto& item : allItems) {
        if (item->status == QVDownloadItemStatus::Finished) {
            continue;
        }
        // An empty key means the item was never started, so it can't match a task.
        auto found = item->key.empty() ? tasks.end() : tasks.find(item->key);
        bool held = found != tasks.end();
        if (held) {
            takeProgress(*item, found->second);
            auto state = taskState(found->second);
            if (state == "finished") {
                // The item isn't the current one here, so finish doesn't start another item in the
                // middle of the walk; the startNext at the end does that.
                finish(item);
                continue;
            }
            if (state == "failed") {
                // Told in the process that saw it fail.
                fail(item, taskFailure(found->second), false);
                continue;
            }
        }
        bool ran = item->status == QVDownloadItemStatus::Prepare ||
                   item->status == QVDownloadItemStatus::Downloading;
        // A transfer that ran when the process ended goes on where the engine left it, when it may.
        if (ran && mayRun && !currentItem) {
            start(item);
            continue;
        }
        // Only the current item's task transfers; the engine would go on with the others by itself.
        if (held && taskRuns(found->second)) {
            pauseInEngine(*item);
        }
        if (ran) {
            // Items that were already Unstart or Paused keep their status; only interrupted ones
            // are put back in the queue or paused.
            item->status = mayRun ? QVDownloadItemStatus::Unstart : QVDownloadItemStatus::Paused;
            item->autoPauseFlag = !mayRun;
            item->saveToDB();
        }
    }
    if (mayRun) {
        startNext();
    }
}

// Matches items in every status, so a finished or failed video counts as present too.
bool QVDownloadController::videoInQueue(const std::string& aid, const std::string& vid) const {
    for (const auto& item : allItems) {
        if (item->aid == aid && item->vid == vid) {
            return true;
        }
    }
    return false;
}

void QVDownloadController::addItem(const QVDownloadItemPtr& item) {
    if (!item) {
        return;
    }
    // The record has to exist before the first save, because saveToDB does nothing without one.
    item->createRecord();
    allItems.push_back(item);
    if (networkAllowsDownloads()) {
        if (!currentItem) {
            // start saves the item itself, so this path can return at once. If another item holds
            // the slot, the new one is saved with the status it came with and waits for startNext.
            start(item);
            return;
        }
    } else {
        // Marked as an automatic pause, so resumeAutoPauseItems will queue it when it is called.
        item->autoPauseFlag = true;
        item->status = QVDownloadItemStatus::Paused;
    }
    item->saveToDB();
}

void QVDownloadController::setViedoWatched(const std::string& aid, const std::string& vid) {
    if (vid.empty()) {
        return;
    }
    for (const auto& item : allItems) {
        if (item->aid == aid && item->vid == vid) {
            item->watchFlag = true;
            item->saveToDB();
        }
    }
}

// Takes the slot, then tries the cheapest way first: resume a task the engine already has, and
// look for an address only if that doesn't work. The slot is taken before the lookup because the
// answer compares the item with currentItem to see whether it is still wanted.
void QVDownloadController::start(const QVDownloadItemPtr& item) {
    currentItem = item;
    item->status = QVDownloadItemStatus::Prepare;
    item->failure.clear();
    // The key is made once and then kept, since it is how the engine knows the task. It is saved
    // below, before the engine is contacted, so a later process can still find a task whose start
    // was cut short.
    if (item->key.empty()) {
        item->key = itemFolderName(item->aid, item->vid);
    }
    if (!downloadFolder().empty()) {
        item->destinationPath = downloadFolder() + "/" + itemFolderName(item->aid, item->vid);
        item->fileType = QVDownloadItemType::M3U8;
    }
    item->saveToDB();
    // Without an engine the item stays prepared, and goes on once one runs and the queue is asked again.
    if (engineRoot().empty()) {
        return;
    }
    // A task the engine already holds (a paused one, or one of an earlier process) just goes on, unless it
    // needs a new address.
    bool fresh = std::exchange(item->freshAddress, false);
    if (!fresh && engineAction("resume", item->key)) {
        item->status = QVDownloadItemStatus::Downloading;
        item->saveToDB();
        keepPolling();
        return;
    }
    if (!addressFinder) {
        return;
    }
    // A weak pointer lets a deleted item go while the lookup runs. `this` is captured as a plain
    // pointer, so the controller must outlive the lookup.
    std::weak_ptr<QVDownloadItem> weak = item;
    addressFinder(item, [this, weak, fresh](std::optional<std::string> address) {
        auto item = weak.lock();
        // The item may have been paused or deleted while its address was being found.
        if (!item || currentItem != item || item->status != QVDownloadItemStatus::Prepare) {
            return;
        }
        if (!address || address->empty()) {
            fail(item, "找不到下载地址");
            return;
        }
        handToEngine(item, *address, fresh);
    });
}

// Gives the engine the address that was found. With `fresh` it first tries to resume the existing
// task at the new address, and adds a task when that isn't accepted. The destination is checked
// before either, because it is passed to the engine as the place to write to.
void QVDownloadController::handToEngine(const QVDownloadItemPtr& item, const std::string& address,
                                        bool fresh) {
    if (!item->destinationPath || !insideDownloadFolder(*item->destinationPath)) {
        fail(item, "下载目录不可用");
        return;
    }
    // The engine's task keeps what it has and starts again from the new address.
    if (fresh && engineAction("resume", item->key, "&url=" + vrnEscapeUrl(address))) {
        item->status = QVDownloadItemStatus::Downloading;
        item->saveToDB();
        keepPolling();
        return;
    }
    auto answer =
        askEngine("/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=" + vrnEscapeUrl(item->key) +
                  "&filepath=" + vrnEscapeUrl(*item->destinationPath) +
                  "&name=" + vrnEscapeUrl(item->vtitle) + "&url=" + vrnEscapeUrl(address));
    int code = answerCode(answer);
    // 1 added, 0 already downloaded, -1 already queued.
    if (code != 1 && code != 0 && code != -1) {
        // The engine's own words are for the log; the row speaks the interface's language.
        std::string why = answer.is_object() && answer.contains("state") && answer["state"].contains("msg") &&
                                  answer["state"]["msg"].is_string()
                              ? answer["state"]["msg"].get<std::string>()
                              : std::string("no answer");
        QVLogger::warning([&] { return "the engine did not take the download: " + why; }, __func__, __FILE__,
                          __LINE__);
        fail(item, "下载未能开始");
        return;
    }
    // An already downloaded task (code 0) is marked as Downloading too. The next poll reads its
    // real state and passes it to finish, so the playlist copy and the saved fields are handled in
    // one place.
    item->status = QVDownloadItemStatus::Downloading;
    item->saveToDB();
    keepPolling();
}

// Keeps a single repeating timer, however often it is called. Each place that sets an item to
// Downloading must call this, because refreshFromEngine drops the timer once no item has that
// status.
void QVDownloadController::keepPolling() {
    if (poll_ && poll_->isValid()) {
        return;
    }
    poll_ = RunLoop::main().scheduleTimer(kPollSeconds, true, [this](Timer&) { refreshFromEngine(); });
}

void QVDownloadController::refreshFromEngine() {
    // Checked before the engine is asked, so an idle queue stops the timer without sending a
    // request.
    bool running = false;
    for (const auto& item : allItems) {
        running = running || item->status == QVDownloadItemStatus::Downloading;
    }
    if (!running) {
        if (poll_) {
            poll_->invalidate();
            poll_.reset();
        }
        return;
    }
    auto tasks = engineTasks();
    // The list may change under the walk: finishing starts the next item.
    auto items = allItems;
    for (const auto& item : items) {
        // The status is read again for each item, because finish or fail on an earlier one may
        // have changed it since the walk began.
        if (item->status != QVDownloadItemStatus::Downloading) {
            continue;
        }
        auto found = tasks.find(item->key);
        if (found == tasks.end()) {
            // engineTasks is also empty when the engine doesn't answer, so a missing task is no
            // failure; the item waits for the next poll.
            continue;
        }
        if (takeProgress(*item, found->second)) {
            tellDownloadState(*item, "5");
        }
        auto state = taskState(found->second);
        if (state == "finished") {
            finish(item);
        } else if (state == "failed") {
            fail(item, taskFailure(found->second));
        }
    }
}

// Makes the copy playable before it marks the item as Finished, so a failed copy ends in fail and
// not in a finished item without its playlist. Only the current item frees the slot and moves the
// queue on.
void QVDownloadController::finish(const QVDownloadItemPtr& item) {
    // The local file server hands the copy out under the playlist name the players ask for; the segments
    // sit beside it under the names the engine's playlist uses.
    if (!item->destinationPath) {
        fail(item, "没有存放下载的位置");
        return;
    }
    fs::path folder = *item->destinationPath;
    std::error_code error;
    // Overwriting lets finish run again for the same folder, for example when an earlier process
    // made the copy but ended before the new status was saved.
    fs::copy_file(folder / kEnginePlaylist, folder / kLocalPlaylist, fs::copy_options::overwrite_existing,
                  error);
    if (error) {
        QVLogger::warning([&] { return "the downloaded playlist cannot be copied: " + error.message(); },
                          __func__, __FILE__, __LINE__);
        fail(item, "下载的文件无法保存");
        return;
    }
    // Data came, even when it all came between two looks at the engine.
    tellDownloadState(*item, "5");
    item->status = QVDownloadItemStatus::Finished;
    item->progress = 100;
    item->downloadResolution = item->exspectResolution;
    // Stored as seconds since the clock's epoch, with the fraction kept.
    item->finishTime =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    item->saveToDB();
    if (currentItem == item) {
        currentItem.reset();
        startNext();
    }
}

void QVDownloadController::fail(const QVDownloadItemPtr& item, const std::string& why, bool tell) {
    // The status changes before startNext runs, so the failed item can't be picked again. The next
    // start may fail at once and come back here, but each round takes one item out of Unstart, so
    // the chain ends.
    item->status = QVDownloadItemStatus::Failured;
    item->failure = why;
    item->saveToDB();
    // The caller passes false when the failure was already seen in an earlier process, since the
    // flag in tellDownloadState doesn't outlive that process.
    if (tell) {
        tellDownloadState(*item, "6");
    }
    if (currentItem == item) {
        currentItem.reset();
        startNext();
    }
}

// Starts the first Unstart item in list order, and nothing while the slot is taken. Paused and
// failed items are passed over until something sets them back to Unstart.
void QVDownloadController::startNext() {
    if (currentItem) {
        return;
    }
    for (auto& item : allItems) {
        if (item->status == QVDownloadItemStatus::Unstart) {
            start(item);
            return;
        }
    }
}

void QVDownloadController::stopAll(bool autoPause) {
    // The slot is emptied first, so an address that arrives later no longer matches currentItem
    // and is dropped.
    currentItem.reset();
    for (auto& item : allItems) {
        auto status = item->status;
        // Items already Paused aren't touched, so a pause the user asked for doesn't turn into an
        // automatic one that resumeAutoPauseItems would undo.
        if (status == QVDownloadItemStatus::Unstart || status == QVDownloadItemStatus::Prepare ||
            status == QVDownloadItemStatus::Downloading) {
            if (status == QVDownloadItemStatus::Downloading) {
                pauseInEngine(*item);
            }
            item->status = QVDownloadItemStatus::Paused;
            item->autoPauseFlag = autoPause;
            item->saveToDB();
        }
    }
}

// Puts every automatically paused item back in the queue before starting one. The others then wait
// as Unstart and follow one after another.
void QVDownloadController::resumeAutoPauseItems() {
    for (auto& item : allItems) {
        if (item->status == QVDownloadItemStatus::Paused && item->autoPauseFlag) {
            item->autoPauseFlag = false;
            item->status = QVDownloadItemStatus::Unstart;
            item->saveToDB();
        }
    }
    startNext();
}

// An item that is still Prepare has no running transfer to pause; its new status alone makes
// start's address answer give up. The queue moves on only if the paused item held the slot.
void QVDownloadController::pauseItem(const QVDownloadItemPtr& item) {
    if (!item || item->status == QVDownloadItemStatus::Finished) {
        return;
    }
    item->cancelDownload();
    if (currentItem == item) {
        currentItem.reset();
        startNext();
    }
}

// Puts the item back in the queue and doesn't start it directly, so it waits while another
// download holds the slot. Items in other statuses are left alone.
void QVDownloadController::resumeItem(const QVDownloadItemPtr& item) {
    if (!item ||
        (item->status != QVDownloadItemStatus::Paused && item->status != QVDownloadItemStatus::Failured)) {
        return;
    }
    // A failure may come of an address that has expired: the retry asks for a new one.
    item->freshAddress = item->status == QVDownloadItemStatus::Failured;
    item->autoPauseFlag = false;
    item->status = QVDownloadItemStatus::Unstart;
    item->saveToDB();
    startNext();
}

// Removes the task, the files, the list entry and the record in that order, and only then starts
// the next item, so the deleted one can't be chosen again.
void QVDownloadController::deleteItem(const QVDownloadItemPtr& item) {
    auto found = std::find(allItems.begin(), allItems.end(), item);
    if (!item || found == allItems.end()) {
        return;
    }
    if (!item->key.empty()) {
        engineAction("delete", item->key, "&del_file=1");
    }
    // The engine takes the files it wrote; what is left of the folder (the local playlist) goes here.
    if (item->destinationPath && insideDownloadFolder(*item->destinationPath)) {
        std::error_code ignored;
        fs::remove_all(*item->destinationPath, ignored);
    }
    allItems.erase(found);
    if (auto context = CoreDataStack::defaultContext(); context && item->record()) {
        context->deleteObject(item->record());
        context->saveAndWait();
    }
    if (currentItem == item) {
        currentItem.reset();
        startNext();
    }
}
