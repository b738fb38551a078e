#pragma once
// One outside page of an external entry: fetches the page (QVExternalSpyFetchCommand), hands its text with
// the entry's page address, first direct address and rule to the shared local extract parser, and answers
// its owner once with the play address found or with nothing. Everything after the page command's thread
// runs on the main loop.
//
// Made only through initWithApiUrl (it registers for page completions holding itself weakly).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "stream/QVResolution.h"

class QVExternalSpyFetchCommand;

class LocalStreamParser : public std::enable_shared_from_this<LocalStreamParser> {
  public:
    using Block = std::function<void(const std::shared_ptr<LocalStreamParser>& parser,
                                     const std::optional<std::string>& urlPath)>;

    static std::shared_ptr<LocalStreamParser> initWithApiUrl(const std::string& apiUrl,
                                                             const std::optional<nlohmann::json>& header);
    ~LocalStreamParser();
    LocalStreamParser(const LocalStreamParser&) = delete;
    LocalStreamParser& operator=(const LocalStreamParser&) = delete;

    std::optional<std::string> apiUrl;
    std::shared_ptr<QVExternalSpyFetchCommand> spyCommand;
    Block block;
    std::optional<std::string> pageUrl;
    std::optional<std::string> streamUrl;
    std::optional<nlohmann::json> rule;
    std::optional<QVResolution> resolution;

    // Keeps the completion and queues the page command unless it is already running.
    void fetchStreamWithBlock(Block completion);
    // Forgets the completion and stops hearing the page command.
    void cancelFetch();

  private:
    LocalStreamParser() = default;
    // A page completion on the main loop: whether it is this parser's, and then its outcome.
    void spyFetchComplete(const std::shared_ptr<QVExternalSpyFetchCommand>& command);
    void answer(const std::optional<std::string>& urlPath);

    bool answered_ = false;
};
