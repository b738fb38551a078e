// A tracker in a process of its own, for the crash-recovery test. "store RUN" reports numbered events
// with the network down, one after another as each is saved, until it is killed; "send" resends the
// store to the configured collector and exits once the store is empty. Settings come from the environment.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "EventRequest.pb.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgProc.h"
#include "tracker/UnsentStore.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "store") == 0) {
        std::string run = argv[2];
        orlis::MsgProc proc([] { return -1; });
        for (long n = 0;; ++n) {
            msg::EventRequest event;
            event.set_current_time(static_cast<uint64_t>(n));
            event.set_app_id("child");
            event.set_event_id("r" + run + "_" + std::to_string(n));
            proc.putInQueue(new orlis::EventMsg(event, 2, 1));
            while (!proc.idle()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }
    if (argc >= 2 && std::strcmp(argv[1], "send") == 0) {
        orlis::MsgProc proc([] { return 1; });
        // The store is looked at only once a pass has ended: a look right after asking for a pass finds
        // the processor busy, and on a loaded machine it nearly always does, so such a loop would keep
        // asking for passes over an empty store without end.
        do {
            proc.procMsg();
            while (!proc.idle()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } while (!orlis::UnsentStore::all().empty());
        std::puts("done");
        return 0;
    }
    std::fprintf(stderr, "usage: tracker_child store RUN | send\n");
    return 2;
}
