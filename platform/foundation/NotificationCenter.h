#pragma once
// The process's notification centre: observers register a handler for a name, optionally only for one
// sender; posting calls the matching handlers synchronously on the posting thread, in the order they were
// added. Observers may add and remove observers (themselves included) while a notification is delivered:
// a removed observer is not called any more, one added during a post first hears the next post.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Notification.h"

class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;
    // Identifies one registration; 0 is never a valid token.
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // `name` empty: every name. `sender` empty: any sender; otherwise only posts whose object is that one.
    Token addObserverForName(const std::string& name, const std::shared_ptr<void>& sender, Handler handler);
    // Registration on behalf of `observer`, so that it can later be removed by observer (and name). The
    // pointer is only compared, never followed.
    Token addObserver(const void* observer, const std::string& name, const std::shared_ptr<void>& sender,
                      Handler handler);
    // As above, but the registration also lapses by itself once the observer is destroyed.
    Token addObserver(const std::weak_ptr<void>& observer, const std::string& name,
                      const std::shared_ptr<void>& sender, Handler handler);

    void removeObserver(Token token);
    // Every registration of `observer`, or (with a name) only those for that name.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void postNotificationName(const std::string& name, const std::shared_ptr<void>& object = {});
    void postNotificationName(const std::string& name, const std::shared_ptr<void>& object,
                              const nlohmann::json& userInfo);
    void postNotification(const Notification& notification);

    // Registrations currently held (for tests and leak checks).
    std::size_t observerCount() const;

  private:
    struct Entry;
    Token add(const void* observer, std::weak_ptr<void> weakObserver, bool weak, const std::string& name,
              const std::shared_ptr<void>& sender, Handler handler);
    template <typename Match>
    void removeIf(Match match);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 1;
};
