#pragma once
// The stack object the owner creates: it owns the core (the protocol machine that the staged
// pipeline implements), the notification queue and the delivery of notifications, and steps the
// core from the owner's thread. `make_rtmfpstack` picks the core and interface versions from the
// registries.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "source/rtmfpstack/include/rtmfp_queue.h"
#include "source/rtmfpstack/sources/clock.h"
#include "source/rtmfpstack/sources/stack_if.h"

namespace rtmfplib {

// The protocol machine behind the stack interface.
class Core_Interface {
  public:
    virtual ~Core_Interface() = default;
    virtual void init(Interface_Notify_Queue* notifications) = 0;
    virtual Interface_Task_Queue* get_task_q() = 0;
    virtual void set_msg_alloc(std::function<rtmfpstack::Message*()> create) = 0;
    virtual void shutdown() = 0;
    // One step: the I/O completions that are ready and the stages they feed; their count.
    virtual uint32_t poll(int* status) = 0;
    // See rtmfpstack::wait_handle.
    virtual int wait_handle() const { return -1; }
};

namespace stack_if::st {

class v1 final : public rtmfpstack {
  public:
    explicit v1(std::unique_ptr<Core_Interface> core);
    ~v1() override;

    Session* create_session() override;
    Message* create_message() override;
    uint64_t run(int* status) override;
    uint32_t poll(int* status) override;
    int wait_handle() const override { return core_->wait_handle(); }
    void stop() override { stop_flag_ = 1; }
    void restart() override { stop_flag_ = 0; }
    bool stopped() const override { return stop_flag_.load() != 0; }
    uint32_t deliver_notifies(int* status) override;
    Session* open_responder_session(uint32_t id) override;

    // How `run` waits after an idle step (milliseconds); tests count instead of sleeping.
    std::function<void(int)> sleep;

  private:
    std::unique_ptr<Core_Interface> core_;
    Interface_Notify_Queue notifications_;
    Interface_Task_Queue* tasks_ = nullptr;
    std::atomic<uint32_t> stop_flag_{0};
};

}  // namespace stack_if::st

// A core is built with the stack's settings: the defaults, or the override given to make_rtmfpstack.
using core_factory = std::function<std::unique_ptr<Core_Interface>(const impl::stack_settings&)>;
using interface_factory = std::function<rtmfpstack*(std::unique_ptr<Core_Interface>)>;

// Adds an implementation to a registry: cores by generation (1 or 2) and version; interfaces by
// kind (0 or 1), generation and version.
void register_core(uint32_t generation, uint32_t version, core_factory f);
void register_interface(int32_t kind, uint32_t generation, uint32_t version, interface_factory f);

// The stack for the requested versions, or null when no implementation is registered. The versions,
// generation and kind actually used are written back. `settings` replaces the stack's timers and
// sizes for the stack's whole life (tests scale them down).
rtmfpstack* make_rtmfpstack(uint32_t* version, uint32_t* generation, int32_t* kind,
                            const impl::stack_settings* settings = nullptr);
void release_rtmfpstack(rtmfpstack* stack);

}  // namespace rtmfplib
