#pragma once
// Keeps the category filter list of all channels (/tovik/filterlist) for the channel pages, and tells
// them by notification when a request has given a usable list or has failed.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct subItem;
struct subCategoryItem;
class FliterListAPI;
class Error;

class FliterMenuHelper : public std::enable_shared_from_this<FliterMenuHelper> {
  public:
    static constexpr const char* kFinishNotification = "menuCategoryRequstFinishNotifiCation";
    static constexpr const char* kErrorNotification = "menuCategoryRequstErrNotification";

    static std::shared_ptr<FliterMenuHelper> sharedInstance();
    FliterMenuHelper();

    const std::shared_ptr<FliterListAPI>& fliterListReq() const { return fliterListReq_; }
    std::vector<std::shared_ptr<subItem>> result;
    std::shared_ptr<Error> networkErr;

    void startReq();
    // The sub-categories of a channel, or none when the list does not name the channel.
    std::optional<std::vector<std::shared_ptr<subCategoryItem>>> subCategoryItemsForChannel(
        std::int64_t channelId);

  private:
    std::shared_ptr<FliterListAPI> fliterListReq_;
};
