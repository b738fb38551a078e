#pragma once
// The fetcher of outside pages (every source kind but "orvu" and "nets"). Reply entries give direct play
// addresses per quality name, and page addresses that each get one page parser running the extraction
// rule; the completion runs once the direct lists are in and every page parser has answered. An empty
// reply is retried once after the retry delay. All reply handling, parser answers and the completion run
// on the main loop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream/QVResolutionStreamFetcher.h"

class LocalStreamParser;
class QVExternalStreamRemoteLogger;
struct QVFetchStreamExternalResponse;

class ExternalStreamFetcher : public QVResolutionStreamFetcher {
  public:
    // Seconds before the one retry of an empty reply.
    static constexpr double kRetryDelay = 1.0;

    using QVResolutionStreamFetcher::QVResolutionStreamFetcher;

    // Items of the current fetch; emptied when a fetch starts.
    std::vector<QVResolutionItemPtr> tempItems;
    std::vector<std::shared_ptr<LocalStreamParser>> localParsers;
    std::shared_ptr<QVFetchStreamExternalResponse> mReponse;
    int numberOfFetchTimes = 0;
    std::shared_ptr<QVExternalStreamRemoteLogger> logger;

    std::shared_ptr<QVFetchStreamCommand> createFetchCommand() override;
    void startFetch(Completion completion) override;
    // The items of the reply's direct address lists.
    std::vector<QVResolutionItemPtr> parseResults(const std::any& results) override;
    // One page parser's answer.
    void parseDone(const std::shared_ptr<LocalStreamParser>& parser,
                   const std::optional<std::string>& urlPath);

    // The level of a quality name, looked up in lower case ("normal" ... "1080p").
    static std::optional<QVResolution> levelForFormat(const std::string& requestFormat);
    // The logger's scale of a quality name, looked up as received ("NORMAL" ... "REAL"); Normal otherwise.
    static StreamDefinition definitionForFormat(const std::string& requestFormat);

  protected:
    void completionHeard(const std::shared_ptr<QVFetchStreamCommand>& command) override;

  private:
    void startFetch(Completion completion, bool retry);
    void setUpParsers(const QVFetchStreamExternalResponse& reply);
    void finish();
};
