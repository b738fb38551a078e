#pragma once
// The upgrade check: one GET of "/tovik/localjs" on the "back" host whose reply is Base64 text of AES
// ciphertext under a 16-digit reply key (the setting PALVUE_UPGRADE_REPLY_KEY, shared with the service). On
// success `results` holds a std::shared_ptr<QVUpgradeRequest_Item> and status is 1.

#include <optional>
#include <string>

#include "App/API/BaseCommand.h"

class QVUpgradeRequest : public BaseCommand {
  public:
    static constexpr const char* kNotificationName = "UpgradeRequestNotificationName";
    static constexpr const char* kReplyKeySetting = "PALVUE_UPGRADE_REPLY_KEY";

    QVUpgradeRequest();
    std::string urlHeader;

    std::shared_ptr<BaseCommand> newInstance() const override { return std::make_shared<QVUpgradeRequest>(); }
    void main() override;

    // The reply key: sixteen ASCII digits, or none when the setting holds anything else.
    static std::optional<std::string> replyKey();
};

// Runs one upgrade check and hands the reply to its block on the main queue: (reply, nothing) on success,
// (nothing, error or nothing) on failure.
class QVUpgradeFetcher : public std::enable_shared_from_this<QVUpgradeFetcher> {
  public:
    using Block = std::function<void(const std::any& reply, std::shared_ptr<Error> error)>;

    ~QVUpgradeFetcher();
    Block block;

    void startFetch(Block completion);
    void cancelFetch();
    void fetchComplete(const Notification& notification);

  private:
    std::shared_ptr<QVUpgradeRequest> command_;
};
