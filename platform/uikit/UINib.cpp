/*
 * Keeps a process-wide map from interface-file name to builder behind one mutex, and hands out
 * UINib objects that carry their own copy of a builder. Loading looks the name up under the lock
 * but runs the copied builder after the lock is released, so a builder may itself load or register
 * other nibs without deadlocking.
 */
#include "platform/uikit/UINib.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, UINib::Builder> builders;
};

// Built on first use, so registrations made while other static objects are initialised find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void UINib::registerBuilder(const std::string& name, Builder builder) {
    auto& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.builders[name] = std::move(builder);
}

bool UINib::hasNibNamed(const std::string& name) {
    auto& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.builders.count(name) > 0;
}

std::shared_ptr<UINib> UINib::nibWithNibName(const std::string& name) {
    auto& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto found = reg.builders.find(name);
    // An empty std::function is treated like a missing name, since calling it later would throw.
    if (found == reg.builders.end() || !found->second) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<UINib>(new UINib(name, found->second));
}

std::vector<UIViewPtr> UINib::instantiateWithOwner(UINibOwner* owner) const {
    return builder_(owner);
}

std::vector<UIViewPtr> loadNibNamed(const std::string& name, UINibOwner* owner) {
    auto nib = UINib::nibWithNibName(name);
    if (!nib) {
        return {};
    }
    return nib->instantiateWithOwner(owner);
}
