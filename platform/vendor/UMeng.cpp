/*
 * Keeps the analytics settings and a list of logged calls in process memory, for reading back
 * through state(). Setters overwrite their field, while start, page and event calls append a
 * record in call order. One mutex guards everything, and since it is not recursive, no function
 * here may call another that locks it.
 */
#include "platform/vendor/UMeng.h"

namespace {
std::mutex mutex;
// Built on first use. Callers must hold the mutex, as the reference itself is unguarded.
MobClick::State& current() {
    static MobClick::State state;
    return state;
}
// This flag and the identifier below live outside State, so MobClick::reset leaves them as they
// are.
bool present = true;
std::optional<std::string> udid = "0F5C5E6A-6B1C-4D8E-9A53-2B8F6A1D7C40";
}  // namespace

void MobClick::startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) {
    std::lock_guard<std::mutex> lock(mutex);
    current().appKey = appKey;
    current().reportPolicy = reportPolicy;
    current().channelId = channelId;
    current().records.push_back({"start", appKey, channelId});
}

void MobClick::setAppVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(mutex);
    current().appVersion = version;
}

void MobClick::setLogEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex);
    current().logEnabled = enabled;
}

void MobClick::setLogSendInterval(double seconds) {
    std::lock_guard<std::mutex> lock(mutex);
    current().logSendInterval = seconds;
}

void MobClick::beginLogPageView(const std::string& page) {
    std::lock_guard<std::mutex> lock(mutex);
    current().records.push_back({"page begin", page, {}});
}

void MobClick::endLogPageView(const std::string& page) {
    std::lock_guard<std::mutex> lock(mutex);
    current().records.push_back({"page end", page, {}});
}

void MobClick::event(const std::string& eventId, const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex);
    current().records.push_back({"event", eventId, label});
}

// Returns a copy made under the lock, so later calls do not change what the caller holds.
MobClick::State MobClick::state() {
    std::lock_guard<std::mutex> lock(mutex);
    return current();
}

void MobClick::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    current() = State{};
}

bool UMANUtil::isPresent() {
    std::lock_guard<std::mutex> lock(mutex);
    return present;
}

void UMANUtil::setPresent(bool isPresent) {
    std::lock_guard<std::mutex> lock(mutex);
    present = isPresent;
}

std::optional<std::string> UMANUtil::openUDIDString() {
    std::lock_guard<std::mutex> lock(mutex);
    return udid;
}

// An empty optional is accepted, and openUDIDString then returns no identifier.
void UMANUtil::setOpenUDIDString(std::optional<std::string> identifier) {
    std::lock_guard<std::mutex> lock(mutex);
    udid = std::move(identifier);
}
