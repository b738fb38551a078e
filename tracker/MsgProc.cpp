#include "tracker/MsgProc.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tracker/ConUtil.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgSender.h"
#include "tracker/TrackerUtil.h"
#include "tracker/UnsentStore.h"

namespace orlis {

namespace {

// A stored file larger than one frame can never be sent; it is not read into memory.
constexpr std::uintmax_t kLargestStoredFile = kFrameLimit;

}  // namespace

MsgProc& MsgProc::sharedMsgProc() {
    static MsgProc* shared = new MsgProc([] { return currentNwStatus(); });
    return *shared;
}

MsgProc::MsgProc(std::function<int()> nwStatus) : nwStatus_(std::move(nwStatus)) {
    logText("MsgProc2 Init");
    queueThread_ = std::thread([this] { queueLoop(); });
    cacheThread_ = std::thread([this] { cacheLoop(); });
}

MsgProc::~MsgProc() {
    {
        std::lock_guard<std::mutex> lock(wake_);
        stop_ = true;
    }
    wakeup_.notify_all();
    queued_.notify_all();
    queueThread_.join();
    cacheThread_.join();
}

bool MsgProc::gateOpen(int pri, int nwStatus) {
    if (pri == 0) {
        return nwStatus == 0 || nwStatus == 1;
    }
    return pri == 1 && nwStatus == 1;
}

bool MsgProc::putInQueue(MsgBase* msg) {
    std::unique_ptr<MsgBase> owned(msg);
    owned->prepareToSend();
    std::vector<std::unique_ptr<MsgBase>> sent;
    {
        std::lock_guard<std::mutex> lock(mlock_);
        takeSent(sent);
        if (msgque_.size() >= kMaxQueued) {
            logLine("MsgProc2", "queue full, dropped the oldest %s", msgque_.front()->className().c_str());
            msgque_.pop_front();
        }
        msgque_.push_back(std::move(owned));
    }
    bool work = false;
    {
        std::lock_guard<std::mutex> lock(wake_);
        ++passes_;
        work = idleAt_ != work_;
    }
    queued_.notify_one();
    // A pass that would find nothing to do is counted, not run; what gives it work wakes it.
    if (work) {
        wakeup_.notify_all();
    }
    return true;
}

void MsgProc::takeSent(std::vector<std::unique_ptr<MsgBase>>& into) {
    if (sent_.empty()) {
        return;
    }
    into.reserve(sent_.size());
    for (auto& msg : sent_) {
        into.push_back(std::move(msg));
    }
    // The vector keeps its room on the sending thread, which fills it again.
    sent_.clear();
}

void MsgProc::noteWork() {
    {
        std::lock_guard<std::mutex> lock(wake_);
        ++work_;
    }
    wakeup_.notify_all();
}

void MsgProc::procMsg() {
    // Folders the closed gate kept the passes from may hold files now.
    noteWork();
    {
        std::lock_guard<std::mutex> lock(wake_);
        ++passes_;
        delayedPass_ = true;
    }
    wakeup_.notify_all();
}

size_t MsgProc::queuedCount() const {
    std::lock_guard<std::mutex> lock(mlock_);
    return msgque_.size();
}

size_t MsgProc::retryCount() const {
    std::lock_guard<std::mutex> lock(mlockerr_);
    return mremsg_.size();
}

size_t MsgProc::unsavedCount() const {
    std::lock_guard<std::mutex> lock(unsavedLock_);
    return unsaved_.size();
}

bool MsgProc::idle() const {
    std::lock_guard<std::mutex> lock(wake_);
    return (passes_ == 0 || idleAt_ == work_) && !queueBusy_ && !cacheBusy_ && queuedCount() == 0;
}

bool MsgProc::pause() {
    int pauseMs = TrackerSettings::pauseMs();
    if (pauseMs <= 0) {
        // A timed wait of nothing still sleeps in the kernel once per message, and the lock would be one
        // more taken between two sends.
        return !stop_;
    }
    std::unique_lock<std::mutex> lock(wake_);
    return !wakeup_.wait_for(lock, std::chrono::milliseconds(pauseMs), [this] { return stop_.load(); });
}

void MsgProc::queueLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(wake_);
            queued_.wait(lock, [this] { return stop_ || queuedCount() > 0; });
            if (stop_) {
                return;
            }
            queueBusy_ = true;
        }
        // One message after the other until the queue is empty. The holder just delivered is handed over
        // under the lock that takes the next one: the queue's lock is taken once between two sends.
        std::vector<std::unique_ptr<MsgBase>> sent;
        while (!stop_) {
            std::unique_ptr<MsgBase> msg;
            size_t backlog = 0;
            {
                std::lock_guard<std::mutex> lock(mlock_);
                if (delivered_) {
                    sent_.push_back(std::move(delivered_));
                }
                if (msgque_.empty()) {
                    takeSent(sent);
                    break;
                }
                msg = std::move(msgque_.front());
                msgque_.pop_front();
                backlog = msgque_.size();
            }
            procQue(msg, backlog);
        }
        sent.clear();
        queueBusy_ = false;
    }
}

void MsgProc::cacheLoop() {
    for (;;) {
        bool delayed = false;
        uint64_t changes = 0;
        {
            std::unique_lock<std::mutex> lock(wake_);
            wakeup_.wait(lock, [this] { return stop_ || (passes_ > 0 && idleAt_ != work_); });
            if (stop_) {
                return;
            }
            // Passes asked for while one was waiting find nothing more to do than this one will.
            passes_ = 0;
            changes = work_;
            delayed = delayedPass_;
            delayedPass_ = false;
            cacheBusy_ = true;
        }
        if (!delayed || pause()) {
            procRcvErr();
            if (procCached() && retryCount() == 0 && unsavedCount() == 0) {
                std::lock_guard<std::mutex> lock(wake_);
                idleAt_ = changes;
            }
        }
        cacheBusy_ = false;
    }
}

void MsgProc::procQue(std::unique_ptr<MsgBase>& msg, size_t backlog) {
    retryUnsaved();
    int status = nwStatus_();
    if (status == -1) {
        saveMsg(msg);
        return;
    }
    if (backlog >= kSpillBacklog) {
        // Reports arrive faster than the collector takes them: keep them on disk, not in memory.
        saveMsg(msg);
        return;
    }
    if (gateOpen(msg->pri, status)) {
        sndMsg(msg);
    } else {
        logText("procQue err nwstatus:%d,msgpri:%d", status, msg->pri);
        saveMsg(msg);
    }
    pause();
}

void MsgProc::saveMsg(std::unique_ptr<MsgBase>& msg) {
    bool saved = false;
    {
        std::lock_guard<std::mutex> lock(mlockfile_);
        saved = msg->saveToLocal();
        // Under the store's lock, so that a pass that has not counted this save lists the file after it.
        noteWork();
        if (saved) {
            UnsentStore::prune(TrackerSettings::storeMaxFiles(), TrackerSettings::storeMaxBytes());
        }
    }
    if (saved) {
        msg.reset();
        return;
    }
    std::lock_guard<std::mutex> lock(unsavedLock_);
    logLine("MsgProc2", "save failed, %s kept in memory for another try", msg->className().c_str());
    if (unsaved_.size() >= kMaxUnsaved) {
        logLine("MsgProc2", "too many unsaved messages, dropped the oldest %s",
                unsaved_.front()->className().c_str());
        unsaved_.pop_front();
    }
    unsaved_.push_back(std::move(msg));
    noteWork();
}

void MsgProc::retryUnsaved() {
    // Runs before every message: an empty deque still allocates, so none is made while nothing waits.
    if (unsavedCount() == 0) {
        return;
    }
    std::deque<std::unique_ptr<MsgBase>> pending;
    {
        std::lock_guard<std::mutex> lock(unsavedLock_);
        pending.swap(unsaved_);
    }
    while (!pending.empty()) {
        auto msg = std::move(pending.front());
        pending.pop_front();
        saveMsg(msg);
    }
}

void MsgProc::sndMsg(std::unique_ptr<MsgBase>& msg) {
    switch (msg->sendToServer()) {
        case kSent:
            logText("msg send success");
            delivered_ = std::move(msg);
            break;
        case kNoConnection:
            logText("server connection error");
            saveMsg(msg);
            break;
        case kNotSent:
            logText("send error");
            saveMsg(msg);
            break;
        case kNotAcknowledged:
            logText("receive error");
            addRetry(std::move(msg));
            break;
        case kTooLarge:
            saveMsg(msg);
            break;
        default:
            msg.reset();
            break;
    }
}

void MsgProc::addRetry(std::unique_ptr<MsgBase> msg) {
    {
        std::lock_guard<std::mutex> lock(mlockerr_);
        if (mremsg_.size() < kMaxRetries) {
            mremsg_.push_back({std::move(msg), 1});
            noteWork();
            return;
        }
    }
    // The retry list is full: the message waits in the store instead.
    saveMsg(msg);
}

bool MsgProc::procCached() {
    if (!storeTidied_) {
        std::lock_guard<std::mutex> lock(mlockfile_);
        UnsentStore::migrateLegacy();
        UnsentStore::removeUnknown();
        UnsentStore::prune(TrackerSettings::storeMaxFiles(), TrackerSettings::storeMaxBytes());
        storeTidied_ = true;
    }
    retryUnsaved();
    bool empty = true;
    for (int type = 0; type < static_cast<int>(UnsentStore::kindFolders().size()); ++type) {
        // Only priorities and extensions 0 to 2 are resent (priority 2 never passes the gate); the files
        // of any other folder stay in the store.
        for (int pri = 0; pri <= 2; ++pri) {
            if (!gateOpen(pri, nwStatus_())) {
                empty = empty && pri == 2;
                continue;
            }
            for (int ext : UnsentStore::extensions(type, pri)) {
                if (ext >= 0 && ext <= 2 && !sndCachedfiles(type, pri, ext, empty)) {
                    return false;
                }
            }
        }
    }
    return empty;
}

bool MsgProc::sndCachedfiles(int typeIndex, int pri, int ext, bool& empty) {
    namespace fs = std::filesystem;
    std::vector<StoredFile> files;
    {
        std::lock_guard<std::mutex> lock(mlockfile_);
        files = UnsentStore::list(typeIndex, pri, ext);
    }
    // A file no attempt can ever send is not read again, and a folder of only such files counts as empty.
    files.erase(
        std::remove_if(files.begin(), files.end(), [](const StoredFile& file) { return file.tooLarge; }),
        files.end());
    empty = empty && files.empty();
    auto keepAside = [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(mlockfile_);
        std::string aside = UnsentStore::setAside(path);
        logLine("MsgProc2", "%s:too large for a frame, kept aside:%s", "sndCachedfiles",
                aside.empty() ? path.c_str() : aside.c_str());
    };
    for (const auto& file : files) {
        int status = nwStatus_();
        if (!gateOpen(pri, status)) {
            logLine("MsgProc2", "%s:network disconnect,pri:%d,nwstatus:%d",
                    "-[MsgProc sndCachedfiles:pr:ex:pa:]", pri, status);
            return false;
        }
        logLine("MsgProc2", "sndCachedfiles:%s", file.path.c_str());
        std::string bytes;
        bool readable = false;
        bool fits = true;
        {
            std::lock_guard<std::mutex> lock(mlockfile_);
            std::error_code error;
            auto size = fs::file_size(file.path, error);
            if (error) {
                continue;  // Gone since the listing (pruned): nothing to send.
            }
            fits = size <= kLargestStoredFile;
            if (fits) {
                std::ifstream in(file.path, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                readable = static_cast<bool>(in) || in.eof();
            }
        }
        if (!fits) {
            keepAside(file.path);
            continue;
        }
        std::unique_ptr<MsgBase> msg(readable ? holderFromStored(typeIndex, bytes, ext, pri) : nullptr);
        std::error_code error;
        if (!msg) {
            logLine("MsgProc2", "%s:damaged file removed:%s", "sndCachedfiles", file.path.c_str());
            std::lock_guard<std::mutex> lock(mlockfile_);
            fs::remove(file.path, error);
            continue;
        }
        int result = msg->sendToServer();
        auto removeFile = [&] {
            std::lock_guard<std::mutex> lock(mlockfile_);
            bool removed = fs::remove(file.path, error);
            logLine("MsgProc2", removed ? "%s:del file:%s success" : "%s:del file:%s error", "sndCachedfiles",
                    file.path.c_str());
        };
        switch (result) {
            case kSent:
                logLine("MsgProc2", "%s:send local success", "sndCachedfiles");
                removeFile();
                break;
            case kNoConnection:
                logLine("MsgProc2", "%s:connection server error", "sndCachedfiles");
                // Later files wait too, so the store goes out in order once the collector is back.
                return false;
            case kNotSent:
                logLine("MsgProc2", "%s:send msg error", "sndCachedfiles");
                return false;
            case kNotAcknowledged:
                logLine("MsgProc2", "%s:receive error", "sndCachedfiles");
                addRetry(std::move(msg));
                removeFile();
                break;
            case kTooLarge:
                // Every attempt only adds a send time: the file stays, set aside, and the next one goes on.
                keepAside(file.path);
                break;
            default:
                removeFile();
                break;
        }
        if (!pause()) {
            return false;
        }
    }
    return true;
}

void MsgProc::procRcvErr() {
    if (nwStatus_() == -1) {
        return;
    }
    std::lock_guard<std::mutex> lock(mlockerr_);
    for (auto it = mremsg_.begin(); it != mremsg_.end();) {
        if (!gateOpen(it->msg->pri, nwStatus_())) {
            ++it;
            continue;
        }
        int result = it->msg->sendToServer();
        bool remove = false;
        switch (result) {
            case kSent:
                logLine("MsgProc2", "%s:send fail msg success", "-[MsgProc procRcvErr]");
                remove = true;
                break;
            case kNoConnection:
                logLine("MsgProc2", "%s:connection server error", "-[MsgProc procRcvErr]");
                break;
            case kNotSent:
                logLine("MsgProc2", "%s:send msg error", "-[MsgProc procRcvErr]");
                break;
            case kNotAcknowledged:
                ++it->errTimes;
                logLine("MsgProc2", "%s:receive error,time:%d", "-[MsgProc procRcvErr]", it->errTimes);
                if (it->errTimes >= 3) {
                    logText("procRcvErr:delete msg");
                    remove = true;
                }
                break;
            case kTooLarge:
                saveMsg(it->msg);
                remove = true;
                break;
            default:
                remove = true;
                break;
        }
        it = remove ? mremsg_.erase(it) : std::next(it);
        if (!pause()) {
            return;
        }
    }
}

}  // namespace orlis
