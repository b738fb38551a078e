#pragma once
// The message centre's stored messages on the application's store: fetched newest first for the
// logged-in user only, grouped by calendar day, saved from a reply (one row per distinct message), and
// deleted on the device only. Completions run on the main loop after the save.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Scenes/Message/UseMsg.h"

struct BaseMsg;

class UserMsgStore {
  public:
    using Group = std::vector<std::shared_ptr<UseMsg>>;
    // One page of the message centre: the most messages it takes from a reply and shows. A service that
    // sends more (a hostile one sent 200,000) would otherwise freeze the screen for minutes.
    static constexpr std::size_t kPageItems = 200;

    // The owner of the logged-in user's messages; empty when nobody is logged in.
    static std::string currentOwner();

    // The owner's newest kPageItems messages, newest first.
    static std::vector<std::shared_ptr<UseMsg>> getAllLocalData(const std::string& owner = currentOwner());
    static void resetSort(const std::vector<std::shared_ptr<UseMsg>>& messages);
    // Day groups of a newest-first list; messages without a time are left out.
    static std::vector<Group> combineArray(const std::vector<std::shared_ptr<UseMsg>>& messages);
    // Stores the first kPageItems items for the owner; an item already stored for that owner keeps its
    // one row.
    static void saveWebData(const std::vector<std::shared_ptr<BaseMsg>>& items,
                            std::function<void()> complete, const std::string& owner = currentOwner());
    static void deleteData(const std::shared_ptr<UseMsg>& message, std::function<void()> complete);
    static void deleteDatas(const std::vector<std::shared_ptr<UseMsg>>& messages,
                            std::function<void()> complete);
    // Deletes every message of the owner.
    static void deleteAllData(std::function<void()> complete, const std::string& owner = currentOwner());

    // "yyyy-MM-dd" of both dates in the device's time zone agree.
    static bool isSameDay(const QVDate& a, const QVDate& b);
};
