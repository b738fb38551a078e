#pragma once
// The message processor: takes finished holders from any thread and, on two worker threads of its own,
// sends each by its priority and the network status, stores what cannot go, resends the store and
// retries unacknowledged messages. Every queue it keeps is bounded; so is the store on disk.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tracker/MsgBase.h"

namespace orlis {

class MsgProc {
  public:
    // Messages waiting in memory before the oldest is dropped, and the backlog above which a message is
    // stored rather than sent, so a slow collector cannot grow memory.
    static constexpr size_t kMaxQueued = 2000;
    static constexpr size_t kSpillBacklog = 200;
    static constexpr size_t kMaxRetries = 100;
    static constexpr size_t kMaxUnsaved = 100;

    // The process's processor, reading the network status of the shared ConUtil.
    static MsgProc& sharedMsgProc();

    // `nwStatus` gives -1 (none), 0 (cellular) or 1 (Wi-Fi) at each use.
    explicit MsgProc(std::function<int()> nwStatus);
    ~MsgProc();
    MsgProc(const MsgProc&) = delete;
    MsgProc& operator=(const MsgProc&) = delete;

    // Takes ownership; returns at once.
    bool putInQueue(MsgBase* msg);
    // A retry and resend pass after one pause (the network came back).
    void procMsg();

    // For tests: messages in memory (queued, awaiting retry, awaiting a save) and whether the workers idle.
    size_t queuedCount() const;
    size_t retryCount() const;
    size_t unsavedCount() const;
    bool idle() const;

    // Whether a message of the priority may be sent under the status.
    static bool gateOpen(int pri, int nwStatus);

  private:
    struct RcvErrMsg {
        std::unique_ptr<MsgBase> msg;
        int errTimes = 1;
    };

    void queueLoop();
    void cacheLoop();
    bool pause();
    // The message taken from the queue, with `backlog` messages left behind it.
    void procQue(std::unique_ptr<MsgBase>& msg, size_t backlog);
    void saveMsg(std::unique_ptr<MsgBase>& msg);
    void sndMsg(std::unique_ptr<MsgBase>& msg);
    // True when the store held nothing the pass could send.
    bool procCached();
    // False when the pass should stop (the collector cannot be reached or the network closed).
    // `empty` turns false when the folder held a file.
    bool sndCachedfiles(int typeIndex, int pri, int ext, bool& empty);
    void procRcvErr();
    void addRetry(std::unique_ptr<MsgBase> msg);
    void retryUnsaved();
    // Something a pass could do appeared: a stored message, a retry, a failed save or a return of the
    // network.
    void noteWork();
    // Under mlock_: moves the delivered holders out, to be deleted once the lock is released.
    void takeSent(std::vector<std::unique_ptr<MsgBase>>& into);

    std::function<int()> nwStatus_;
    mutable std::mutex mlock_;
    std::mutex mlockfile_;
    mutable std::mutex mlockerr_;
    mutable std::mutex unsavedLock_;
    std::deque<std::unique_ptr<MsgBase>> msgque_;
    // Under mlock_: delivered holders, deleted by the next putInQueue (on the thread that most likely
    // allocated them) or by the queue's thread once the queue is empty, never between two sends.
    std::vector<std::unique_ptr<MsgBase>> sent_;
    // The queue's thread only: the holder its last send delivered, on its way to sent_.
    std::unique_ptr<MsgBase> delivered_;
    std::vector<RcvErrMsg> mremsg_;
    std::deque<std::unique_ptr<MsgBase>> unsaved_;

    mutable std::mutex wake_;
    std::condition_variable wakeup_;
    std::condition_variable queued_;
    // Written under wake_; read without it where no wait follows.
    std::atomic<bool> stop_{false};
    int passes_ = 0;
    bool delayedPass_ = false;
    std::atomic<bool> queueBusy_{false};
    std::atomic<bool> cacheBusy_{false};
    bool storeTidied_ = false;
    // Under wake_: what gave the passes work, counted, and the count at the start of the last pass that
    // left nothing to do (no retry, no failed save, and no file in any folder it sends from). While the
    // two are equal a pass would find nothing: the pass each report asks for is counted but not run.
    uint64_t work_ = 1;
    uint64_t idleAt_ = 0;
    std::thread queueThread_;
    std::thread cacheThread_;
};

}  // namespace orlis
