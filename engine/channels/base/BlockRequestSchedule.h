#pragma once
// Paces one channel's answers to other peers against the engine-wide uplink estimate: one answer is
// out at a time, spaced by its size at the allowed upload speed, the rest wait in a queue; a backlog
// of four seconds' worth opens a measurement window in which answers go out at full pace.

#include <cstdint>
#include <list>
#include <memory>

#include "engine/protocols/base/Message.h"

namespace logic::base {

class Peer;
class RequestScheduleGlobal;
class SourceChannel;

class BlockRequestSchedule : public std::enable_shared_from_this<BlockRequestSchedule> {
  public:
    explicit BlockRequestSchedule(SourceChannel& channel);
    ~BlockRequestSchedule();
    BlockRequestSchedule(const BlockRequestSchedule&) = delete;
    BlockRequestSchedule& operator=(const BlockRequestSchedule&) = delete;

    // The engine-wide uplink estimate every channel's schedule shares.
    static RequestScheduleGlobal& global();

    void close();
    uint32_t allowedSpeed() const;
    // Takes the answer; it is sent now or later, never by the caller. `size` below 0: computed.
    bool dispatch(int64_t now, const std::shared_ptr<Peer>& peer, const protocol::base::Message& message,
                  int32_t size);
    void onSpeedDetect(int error);
    void onNextSchedule(int error);

    uint32_t minSpeed = 20000;
    int32_t reserveLow = 1;
    int32_t reserveHigh = 2;
    int64_t speedDetectTime = 0;
    int64_t nextTaskTime = 0;
    int64_t dispatchedBytes = 0;
    int64_t queuedBytes = 0;
    bool opened = true;

    size_t dispatchedCount() const { return dispatched_.size(); }
    size_t queuedCount() const { return queued_.size(); }

  private:
    struct Task {
        int32_t size = 0;
        int64_t queueTime = 0;
        std::shared_ptr<Peer> peer;
        protocol::base::Message message;
    };

    void send(int64_t now, const Task& task);
    void armWakeUp(int64_t now);
    void clearAll();

    SourceChannel& channel_;
    std::list<int32_t> dispatched_;
    std::list<Task> queued_;
    struct Wake;
    std::unique_ptr<Wake> wake_;
};

}  // namespace logic::base
