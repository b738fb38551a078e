#pragma once
// The favourites service as queued commands, for pages that follow the command style: each runs on the
// application's command queue, sends one synchronous GET and reports by notification from that thread
// (the command as object, status 1 and the mapped reply in `results`). Without a logged-in user the
// commands send nothing: the favour and disfavour commands post "loginRequired", the check posts nothing.

#include <optional>
#include <string>

#include "App/API/BaseCommand.h"
#include "App/API/QVEnumerations.h"

// Adds an item; results hold a std::shared_ptr<QVAddFavorRequest_Item> (null when the reply does not map).
class QVFavorCommand : public BaseCommand {
  public:
    static constexpr const char* kNotificationName = "addFavorComplete";
    QVFavorCommand();

    // Not sent: the service names the item by the fields below.
    std::string id;
    std::optional<QVFeedItemContentType> type;
    std::string categoryID;
    std::string source;
    std::string aid;
    std::string tid;

    // A new command carrying this one's item fields.
    std::shared_ptr<BaseCommand> newInstance() const override;
    void main() override;
    URLRequest createFavorRequest(const std::string& address);
};

// Removes an item; results hold a std::shared_ptr<QVDeleteFavorRequest_Item>.
class QVDisfavorCommand : public BaseCommand {
  public:
    static constexpr const char* kNotificationName = "disfavorComplete";
    QVDisfavorCommand();

    std::string id;
    std::optional<QVFeedItemContentType> type;

    // A new command carrying this one's item fields.
    std::shared_ptr<BaseCommand> newInstance() const override;
    void main() override;
};

// Asks whether an item is a favourite; results hold a std::shared_ptr<QVIsFavorRequest_Item>.
class QVCheckFavorCommand : public BaseCommand {
  public:
    static constexpr const char* kNotificationName = "checkFavorComplete";
    QVCheckFavorCommand();

    std::string id;
    std::optional<QVFeedItemContentType> type;

    // A new command carrying this one's item fields.
    std::shared_ptr<BaseCommand> newInstance() const override;
    void main() override;
};
