/*
 * Steps a protocol core on the calling thread, and chooses which core and interface object form a
 * stack. Registrations fill tables that make_rtmfpstack searches; the chosen core is built first
 * and moved into the interface object. From then on run repeats poll, and one poll delivers queued
 * notifications, runs due work and then steps the core, until a status other than 0 ends the loop.
 */
#include "source/rtmfpstack/sources/stack_v1.h"

#include <glog/logging.h>

#include "source/rtmfpstack/include/stack_core.h"

#include <chrono>
#include <thread>
#include <vector>

namespace rtmfplib {

namespace stack_if::st {

v1::v1(std::unique_ptr<Core_Interface> core) : core_(std::move(core)) {
    sleep = [](int ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    core_->init(&notifications_);
    core_->set_msg_alloc([this] { return create_message(); });
    tasks_ = core_->get_task_q();
}

v1::~v1() {
    core_->shutdown();
    // Members die in reverse order of declaration, so notifications_ would go before core_.
    // Resetting here ends the core while the queue it was given in init still exists.
    core_.reset();
}

rtmfpstack::Session* v1::create_session() {
    return stack_if_session_st_v1::create(tasks_);
}
rtmfpstack::Message* v1::create_message() {
    return stack_if_message_v1::create();
}

rtmfpstack::Session* v1::open_responder_session(uint32_t id) {
    return stack_if_session_st_v1::open_responder(tasks_, id);
}

uint32_t v1::deliver_notifies(int* status) {
    *status = 0;
    return notifications_.deliver(
        [this](uint32_t id) { return stack_if_session_st_v1::open_responder(tasks_, id); });
}

uint32_t v1::poll(int* status) {
    *status = 0;
    // Checked only at the start of a step: a stop requested by a handler lets the current step
    // finish, and the next poll returns 4 with the queue untouched.
    if (stopped()) {
        *status = 4;
        return 0;
    }
    try {
        uint32_t n = deliver_notifies(status);
        n += run_due();
        return n + core_->poll(status);
    } catch (const handler_t::handler_failure&) {
        *status = 14;
        return 0;
    }
}

uint64_t v1::run(int* status) {
    // Indexed by the number of idle steps in a row: the first waits 0 ms, the next three 1 ms, the
    // next four 5 ms, and from the ninth on 50 ms. Any step that did work starts again at 0.
    static const int waits[] = {0, 1, 1, 1, 5, 5, 5, 5, 50};
    uint64_t total = 0;
    size_t idle = 0;
    for (;;) {
        uint32_t n = poll(status);
        total += n;
        if (*status != 0)
            return total;
        if (n) {
            idle = 0;
            continue;
        }
        sleep(waits[std::min(idle, std::size(waits) - 1)]);
        ++idle;
    }
}

}  // namespace stack_if::st

namespace {

struct core_entry {
    uint32_t version;
    core_factory make;
};
struct interface_entry {
    uint32_t version;
    interface_factory make;
};

std::vector<core_entry>& core_table(uint32_t generation) {
    // A function-local static exists by the first call, so registrations made during static
    // initialisation find it constructed. Generations 0 and 1 share slot 0; 2 and above share slot
    // 1.
    static std::vector<core_entry> tables[2];
    return tables[generation >= 2 ? 1 : 0];
}

std::vector<interface_entry>& interface_table(int32_t kind, uint32_t generation) {
    static std::vector<interface_entry> tables[2][2];
    return tables[kind == 1 ? 1 : 0][generation >= 2 ? 1 : 0];
}

// The entry nearest to the requested version (the earliest of equally near ones).
template <typename Entry>
const Entry* nearest(const std::vector<Entry>& table, uint32_t version) {
    const Entry* best = nullptr;
    uint64_t bestDistance = UINT64_MAX;
    for (const auto& e : table) {
        uint64_t d = e.version > version ? e.version - version : version - e.version;
        // The strict comparison keeps the earlier of two equals: with versions 1 and 3 registered,
        // a request for 2 gives 1. The result points into the vector, so a later registration in
        // that table can invalidate it.
        if (d < bestDistance) {
            best = &e;
            bestDistance = d;
        }
    }
    return best;
}

template <typename Entry, typename TableOf>
const Entry* choose(TableOf tableOf, uint32_t* version, uint32_t* generation) {
    const Entry* found = nullptr;
    if (*generation >= 2)
        found = nearest(tableOf(2), *version);
    // Generation 1 is tried only when the newer table is empty; otherwise even a distant version
    // there wins.
    if (!found) {
        *generation = 1;
        found = nearest(tableOf(1), *version);
    }
    if (found && found->version != *version) {
        LOG(INFO) << "Use ver " << found->version << " for requested version " << *version;
        *version = found->version;
    }
    return found;
}

}  // namespace

void register_core(uint32_t generation, uint32_t version, core_factory f) {
    core_table(generation).push_back({version, std::move(f)});
}

void register_interface(int32_t kind, uint32_t generation, uint32_t version, interface_factory f) {
    interface_table(kind, generation).push_back({version, std::move(f)});
}

rtmfpstack* make_rtmfpstack(uint32_t* version, uint32_t* generation, int32_t* kind,
                            const impl::stack_settings* settings) {
    stack_core::st::register_v1();
    // The core search works on copies, so the values written back to the caller describe the
    // interface.
    uint32_t coreVersion = *version, coreGeneration = *generation;
    const core_entry* core = choose<core_entry>(
        [](uint32_t g) -> std::vector<core_entry>& { return core_table(g); }, &coreVersion, &coreGeneration);
    if (!core) {
        LOG(ERROR) << "Could not find any implents for rtmfpstack core";
        return nullptr;
    }
    const interface_entry* iface = nullptr;
    if (*kind == 1) {
        iface = choose<interface_entry>(
            [](uint32_t g) -> std::vector<interface_entry>& { return interface_table(1, g); }, version,
            generation);
        if (!iface)
            *kind = 0;
    }
    if (!iface && *kind == 0)
        iface = choose<interface_entry>(
            [](uint32_t g) -> std::vector<interface_entry>& { return interface_table(0, g); }, version,
            generation);
    if (!iface) {
        LOG(ERROR) << "Could not find any implents for rtmfpstack";
        return nullptr;
    }
    return iface->make(core->make(settings ? *settings : impl::stack_settings{}));
}

void release_rtmfpstack(rtmfpstack* stack) {
    // Deleting through the base reaches the destructor of v1, which shuts the core down; a null
    // stack is a no-op.
    delete stack;
}

namespace {
// The stack object of this file is interface version 1 of kind 0, generation 1.
const bool interface_registered = [] {
    register_interface(0, 1, 1, [](std::unique_ptr<Core_Interface> core) -> rtmfpstack* {
        return new stack_if::st::v1(std::move(core));
    });
    return true;
}();
}  // namespace

}  // namespace rtmfplib
