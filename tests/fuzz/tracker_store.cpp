// A file of the tracker's unsent store read back for resending: the bytes either give a holder whose
// message is complete and serializes again, or none.
// Input: an option byte (its value modulo 6 is the message kind), then the file's bytes.

#include <cstdint>
#include <memory>
#include <string>

#include "tests/fuzz/FuzzInput.h"
#include "tracker/MsgKinds.h"

namespace {

template <class Holder>
void reserialize(orlis::MsgBase* base) {
    auto* holder = dynamic_cast<Holder*>(base);
    fuzz::require(holder != nullptr, "holder of the kind asked for");
    std::string again;
    fuzz::require(holder->request().IsInitialized(), "a rebuilt message is complete");
    fuzz::require(holder->request().SerializeToString(&again), "a rebuilt message serializes");
}

}  // namespace

PALVUE_FUZZ_TARGET(tracker_store) {
    fuzz::FuzzInput input(data, size);
    int kind = input.byte() % 6;
    std::string bytes = input.restText();
    std::unique_ptr<orlis::MsgBase> holder(orlis::holderFromStored(kind, bytes, 2, 1));
    if (!holder) {
        return 0;
    }
    fuzz::require(holder->typeIndex() == kind, "the kind asked for");
    switch (kind) {
        case 0:
            reserialize<orlis::EnvMsg>(holder.get());
            break;
        case 1:
            reserialize<orlis::AppMsg>(holder.get());
            break;
        case 2:
            reserialize<orlis::EventMsg>(holder.get());
            break;
        case 3:
            reserialize<orlis::VideoPlayMsg>(holder.get());
            break;
        case 4:
            reserialize<orlis::MusicPlayMsg>(holder.get());
            break;
        default:
            reserialize<orlis::WidgetMsg>(holder.get());
            break;
    }
    return 0;
}
