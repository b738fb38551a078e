#include "platform/uikit/AlertRegistry.h"

#include <algorithm>

namespace {
struct Entry {
    std::weak_ptr<VisibleAlert> alert;
    std::shared_ptr<VisibleAlert> owned;
    const VisibleAlert* identity;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}
}  // namespace

std::vector<std::shared_ptr<VisibleAlert>> AlertRegistry::visibleAlerts() {
    auto& list = entries();
    std::vector<std::shared_ptr<VisibleAlert>> shown;
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const Entry& entry) { return entry.alert.expired(); }),
        list.end());
    for (const auto& entry : list) {
        if (auto alert = entry.alert.lock(); alert && alert->isAlertVisible()) {
            shown.push_back(alert);
        }
    }
    return shown;
}

std::shared_ptr<VisibleAlert> AlertRegistry::topAlert() {
    auto shown = visibleAlerts();
    return shown.empty() ? nullptr : shown.back();
}

bool AlertRegistry::pressButton(size_t index) {
    auto alert = topAlert();
    return alert && alert->pressAlertButton(index);
}

bool AlertRegistry::pressButton(const std::string& title) {
    auto alert = topAlert();
    if (!alert) {
        return false;
    }
    auto titles = alert->alertButtonTitles();
    auto found = std::find(titles.begin(), titles.end(), title);
    return found != titles.end() && alert->pressAlertButton(static_cast<size_t>(found - titles.begin()));
}

void AlertRegistry::track(const std::shared_ptr<VisibleAlert>& alert, bool keepAlive) {
    auto& list = entries();
    untrack(alert.get());
    list.push_back({alert, keepAlive ? alert : nullptr, alert.get()});
}

void AlertRegistry::untrack(const VisibleAlert* alert) {
    auto& list = entries();
    // Released outside the list: dropping the last owner may run code that looks at the registry.
    std::vector<std::shared_ptr<VisibleAlert>> released;
    for (auto it = list.begin(); it != list.end();) {
        if (it->identity == alert) {
            released.push_back(std::move(it->owned));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void AlertRegistry::reset() {
    std::vector<Entry> old;
    old.swap(entries());
}
