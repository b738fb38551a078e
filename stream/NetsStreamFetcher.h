#pragma once
// The fetcher of other video sites ("nets"): up to six streams in the reply's video list, mapped to levels
// by the stream type table; addresses may arrive base64-encoded and are decoded first.

#include "stream/QVResolutionStreamFetcher.h"

class NetsStreamFetcher : public QVResolutionStreamFetcher {
  public:
    using QVResolutionStreamFetcher::QVResolutionStreamFetcher;

    std::shared_ptr<QVFetchStreamCommand> createFetchCommand() override;
    std::vector<QVResolutionItemPtr> parseResults(const std::any& results) override;

    // A plain address as it is, a base64 one decoded; none when the result forms no URL.
    static std::optional<URL> addressFromText(const std::string& text);
};
