#pragma once
// The request of one outside page for page extraction: a GET of the page address with the entry's header
// fields and a 5-second time-out. Outside sites get only what the rule asks for: none of the product's
// common query parameters go with it. Reports through "externalSpyFetchComplete" with itself (success,
// results = the page text) or a copy that keeps the address and header (failure).

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/BaseCommand.h"

class URLRequest;

class QVExternalSpyFetchCommand : public BaseCommand {
  public:
    static constexpr const char* kCompletionNotification = "externalSpyFetchComplete";
    static constexpr double kTimeout = 5.0;

    QVExternalSpyFetchCommand();
    QVExternalSpyFetchCommand(const QVExternalSpyFetchCommand& other);

    std::optional<nlohmann::json> header;
    std::optional<std::string> apiUrl;

    void main() override;
    std::shared_ptr<BaseCommand> newInstance() const override;

    // The page request: the address as it is, one header field per entry (texts as they are, numbers in
    // decimal), the 5-second time-out.
    URLRequest createPageRequest(const std::string& address) const;

  private:
    void reportFailure();
};
