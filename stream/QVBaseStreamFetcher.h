#pragma once
// The earlier form of the stream fetcher, kept for the candidate scheduler: it sends the maker's platform
// play-address request and answers its caller with a list of candidates, which is always empty (no reply
// is turned into candidates), or with the request's error.
//
// Make it with std::make_shared; the main-loop hand-over holds it weakly.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "stream/QVResolution.h"
#include "stream/UrlFetcherManager.h"

class QVFetchStreamCommand;

class QVBaseStreamFetcher : public UrlFetcherProtocol,
                            public std::enable_shared_from_this<QVBaseStreamFetcher> {
  public:
    QVBaseStreamFetcher() = default;
    ~QVBaseStreamFetcher() override;

    std::optional<std::string> vid;
    Callback block;
    // Whether the fetcher has a stream; read by the scheduler's hasStream.
    bool hasStream = false;

    std::vector<std::int32_t> possiblePriorities() const override { return {0}; }
    std::shared_ptr<QVFetchStreamCommand> createFetchCommand() const;
    void startFetch(Callback completion) override;
    // Stops listening and forgets the completion.
    void cancelFetch() override;
    // The reply as candidates: none are made.
    std::vector<UrlFetcherItemPtr> dealWithResponse(const std::any& results) const;

  private:
    const StreamType type_ = StreamType::m3u8;
    // Main loop only: a completion handed over after a cancel or an earlier match is dropped.
    bool listening_ = false;
};
