#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

struct NotificationCenter::Entry {
    Token token;
    const void* observer;
    std::weak_ptr<void> weakObserver;
    bool weak;
    std::string name;
    // Compared only: holding the sender weakly keeps a registration from keeping it alive.
    std::weak_ptr<void> sender;
    const void* senderAddress;
    Handler handler;
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: tasks still queued on the main run loop at exit release observers that
    // unsubscribe from it, and static destruction order would otherwise leave them a dead center.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::add(const void* observer, std::weak_ptr<void> weakObserver,
                                                  bool weak, const std::string& name,
                                                  const std::shared_ptr<void>& sender, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->weakObserver = std::move(weakObserver);
    entry->weak = weak;
    entry->name = name;
    entry->sender = sender;
    entry->senderAddress = sender.get();
    entry->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(mutex_);
    entry->token = nextToken_++;
    entries_.push_back(entry);
    return entry->token;
}

NotificationCenter::Token NotificationCenter::addObserverForName(const std::string& name,
                                                                 const std::shared_ptr<void>& sender,
                                                                 Handler handler) {
    return add(nullptr, {}, false, name, sender, std::move(handler));
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, const std::string& name,
                                                          const std::shared_ptr<void>& sender,
                                                          Handler handler) {
    return add(observer, {}, false, name, sender, std::move(handler));
}

NotificationCenter::Token NotificationCenter::addObserver(const std::weak_ptr<void>& observer,
                                                          const std::string& name,
                                                          const std::shared_ptr<void>& sender,
                                                          Handler handler) {
    return add(observer.lock().get(), observer, true, name, sender, std::move(handler));
}

template <typename Match>
void NotificationCenter::removeIf(Match match) {
    std::vector<std::shared_ptr<Entry>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto keep =
            std::stable_partition(entries_.begin(), entries_.end(),
                                  [&](const std::shared_ptr<Entry>& entry) { return !match(*entry); });
        for (auto it = keep; it != entries_.end(); ++it) {
            (*it)->removed = true;
            dropped.push_back(std::move(*it));
        }
        entries_.erase(keep, entries_.end());
    }
    // Handlers (and what they capture) are released outside the lock, since their destructors may post.
}

void NotificationCenter::removeObserver(Token token) {
    removeIf([token](const Entry& entry) { return entry.token == token; });
}

void NotificationCenter::removeObserver(const void* observer) {
    if (!observer) {
        return;
    }
    removeIf([observer](const Entry& entry) { return entry.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    if (!observer) {
        return;
    }
    removeIf([&](const Entry& entry) {
        return entry.observer == observer && (name.empty() || entry.name == name);
    });
}

void NotificationCenter::postNotificationName(const std::string& name, const std::shared_ptr<void>& object) {
    postNotification(Notification(name, object));
}

void NotificationCenter::postNotificationName(const std::string& name, const std::shared_ptr<void>& object,
                                              const nlohmann::json& userInfo) {
    postNotification(Notification(name, object, userInfo));
}

void NotificationCenter::postNotification(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> matching;
    bool sawExpired = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : entries_) {
            if (!entry->name.empty() && entry->name != notification.name()) {
                continue;
            }
            if (entry->senderAddress &&
                (entry->senderAddress != notification.object().get() || entry->sender.expired())) {
                continue;
            }
            matching.push_back(entry);
        }
    }
    for (const auto& entry : matching) {
        if (entry->removed) {
            continue;
        }
        if (entry->weak) {
            // Holding the observer for the call keeps it alive while its handler runs.
            auto alive = entry->weakObserver.lock();
            if (!alive) {
                sawExpired = true;
                continue;
            }
            entry->handler(notification);
        } else {
            entry->handler(notification);
        }
    }
    if (sawExpired) {
        removeIf([](const Entry& entry) { return entry.weak && entry.weakObserver.expired(); });
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}
