#pragma once
// The machinery the stages of the stack core are built from: output ports that take records from their
// destination's pool and push into its queue, inputs that run a stage over its queue one record at a time,
// and the rule that after each record a stage fires the trigger of each of its output ports, so that work
// flows depth first through the whole pipeline inside one step of the core.

#include <climits>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "source/rtmfpstack/include/rtmfp_queue.h"

namespace rtmfplib::handler_t {

// Where a stage sends records of type T. `trigger` runs the consumer over its queue (nothing while
// unwired); the other three slots act on the destination queue and its pool.
template <typename T>
struct output_port {
    std::function<int()> trigger;
    std::function<T*()> request;
    std::function<void(T*)> push;
    std::function<void(T*)> recycle;

    int fire() const { return trigger ? trigger() : 0; }
};

struct queue_adapter {
    // Makes `port` take from, push into and give back to `q`; the trigger is set by the wiring.
    template <typename T, typename Q>
    static void bind_as_outqueue(output_port<T>& port, Q& q) {
        port.request = [&q] { return q.request(); };
        port.push = [&q](T* p) { q.push(p); };
        port.recycle = [&q](T* p) { q.recycle(p); };
    }
};

namespace policies {
struct standard {};
struct out_terminal {};  // a stage without output ports fires nothing
}  // namespace policies

// Logging of the stage loop, kept out of this header.
void log_task_failure(const char* what);
void log_exception_port_failure(const char* what);

// One input of a stage. `handle` returns 0 when the stage kept the record (stored it or pushed it on),
// anything else to have it recycled. A `handler_failure` fails that one record only; other exceptions
// leave the loop and reach whoever stepped the core.
template <typename T>
class stage_input {
  public:
    template <typename Q>
    void bind(Q& q, std::function<int(T*)> handle, std::function<void()> afterEach) {
        take_ = [&q] { return q.take(); };
        recycle_ = [&q](T* p) { q.recycle(p); };
        handle_ = std::move(handle);
        after_ = std::move(afterEach);
    }
    int process_one() { return run(1); }
    int process_all() { return run(INT_MAX); }
    bool busy() const { return busy_; }

    output_port<T> exception;

  private:
    // A loop already running further up the call chain takes what is pushed meanwhile; a second one
    // would reorder the queue.
    int run(int batch) {
        if (busy_)
            return 0;
        busy_ = true;
        struct release {
            bool& flag;
            ~release() { flag = false; }
        } clear{busy_};
        int taken = 0;
        while (taken < batch) {
            T* p = take_();
            if (!p)
                break;
            ++taken;
            handle_one(p);
            if (after_)
                after_();
        }
        return taken;
    }

    void handle_one(T* p) {
        bool kept = false;
        try {
            kept = handle_(p) == 0;
        } catch (const handler_failure& f) {
            if (!exception.push) {
                log_task_failure(f.what());
                recycle_(p);
                return;
            }
            bool pushed = false;
            try {
                exception.push(p);
                pushed = true;
                exception.fire();
            } catch (const handler_failure& g) {
                log_exception_port_failure(g.what());
                if (!pushed)
                    recycle_(p);
            }
            return;
        }
        if (!kept)
            recycle_(p);
    }

    std::function<T*()> take_;
    std::function<void(T*)> recycle_;
    std::function<int(T*)> handle_;
    std::function<void()> after_;
    bool busy_ = false;
};

// Base of a stage: remembers its output ports in declared order and fires their triggers after each
// record under the standard policy.
template <typename Policy = policies::standard>
class handler_core {
  public:
    handler_core() = default;
    handler_core(const handler_core&) = delete;
    handler_core& operator=(const handler_core&) = delete;

  protected:
    template <typename... Ports>
    void outputs(Ports&... ports) {
        (triggers_.push_back([&ports] { ports.fire(); }), ...);
    }
    // What a bound input runs after each record.
    std::function<void()> after_each() {
        if constexpr (std::is_same_v<Policy, policies::out_terminal>)
            return {};
        else
            return [this] {
                for (auto& t : triggers_)
                    t();
            };
    }

  private:
    std::vector<std::function<void()>> triggers_;
};

// Wires `port` to `q` and to the consumer input that drains it.
template <typename T, typename Q>
void wire(output_port<T>& port, Q& q, stage_input<T>& consumer) {
    queue_adapter::bind_as_outqueue(port, q);
    port.trigger = [&consumer] { return consumer.process_all(); };
}

}  // namespace rtmfplib::handler_t
