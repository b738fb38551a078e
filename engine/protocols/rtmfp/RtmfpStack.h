#pragma once
// The one RTMFP stack of the process, shared by the RTMFP managers of every channel: made on first
// need, stepped on the engine's service thread (so that every stack callback arrives there) as soon as
// the stack's wait handle says it has work and on an idle timer for its timed work, its log records
// passed into the engine log, and ended once no manager holds it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/protocols/base/Clock.h"
#include "source/rtmfpstack/sources/log_sink.h"

namespace boost::asio {
class io_context;
}

namespace rtmfplib {
class rtmfpstack;
}

namespace protocol::rtmfp {

class RtmfpStackCore : public rtmfplib::simple_sink, public std::enable_shared_from_this<RtmfpStackCore> {
  public:
    // Idle waits between polls, by the number of idle polls in a row (the last one repeats).
    static constexpr int32_t kPollBackoff[] = {0, 5, 10, 15, 20};

    // `bindAddress`: where the stack's sockets bind; the wildcard address when empty.
    RtmfpStackCore(boost::asio::io_context& ioService, const std::string& bindAddress);
    ~RtmfpStackCore() override;
    RtmfpStackCore(const RtmfpStackCore&) = delete;
    RtmfpStackCore& operator=(const RtmfpStackCore&) = delete;

    void log(int level, const char* text, size_t length) override;
    // Null when no stack implementation could be made.
    rtmfplib::rtmfpstack* stack() const { return stack_; }
    const std::string& bindAddress() const { return bindAddress_; }
    // Polls once and schedules the next step.
    void pollStep(int32_t index);
    // Steps the stack whenever its wait handle turns readable; false when the stack gives none.
    bool watchStack();
    // Asks the stack to end; the loop stops at its next step.
    void requestExit();
    // Polls made so far and the idle wait armed last (milliseconds, -1 before any).
    uint64_t pollCount() const { return polls_; }
    int32_t lastIdleWait() const { return lastWait_; }
    // Times the stack's wait handle said it had work.
    uint64_t wakeCount() const { return wakes_; }

  private:
    class Watch;
    void armWatch();

    boost::asio::io_context& ioService_;
    rtmfplib::rtmfpstack* stack_ = nullptr;
    std::unique_ptr<base::Timer> timer_;
    std::unique_ptr<Watch> watch_;
    // A step is posted already: a wake-up meanwhile needs none of its own.
    bool posted_ = false;
    uint64_t wakes_ = 0;
    std::string bindAddress_;
    uint64_t polls_ = 0;
    int32_t lastWait_ = -1;
};

class RtmfpStackHolder {
  public:
    // The live holder, made (with its poll loop running on `ioService`) when none is alive.
    static std::shared_ptr<RtmfpStackHolder> instance(boost::asio::io_context& ioService,
                                                      const std::string& bindAddress);
    // The live holder, or null; nothing is made.
    static std::shared_ptr<RtmfpStackHolder> current();

    explicit RtmfpStackHolder(std::shared_ptr<RtmfpStackCore> core) : core_(std::move(core)) {}
    // Asks the stack to exit; the loop's next step ends it and lets the core go.
    ~RtmfpStackHolder();
    RtmfpStackHolder(const RtmfpStackHolder&) = delete;
    RtmfpStackHolder& operator=(const RtmfpStackHolder&) = delete;

    RtmfpStackCore& core() const { return *core_; }
    rtmfplib::rtmfpstack* stack() const { return core_->stack(); }

  private:
    std::shared_ptr<RtmfpStackCore> core_;
};

}  // namespace protocol::rtmfp
