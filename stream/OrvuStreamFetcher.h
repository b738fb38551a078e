#pragma once
// The fetcher of the maker's own platform ("orvu"): one record per stream type in the first reply entry,
// mapped to levels by the stream type table, each address with the platform's suffix appended.

#include <optional>
#include <string>

#include "stream/QVResolutionStreamFetcher.h"

class OrvuStreamFetcher : public QVResolutionStreamFetcher {
  public:
    // Appended to every address of this source.
    static constexpr const char* kAddressSuffix = "&p1=0&p2=0l&p3=";

    using QVResolutionStreamFetcher::QVResolutionStreamFetcher;

    std::shared_ptr<QVFetchStreamCommand> createFetchCommand() override;
    std::vector<QVResolutionItemPtr> parseResults(const std::any& results) override;

    // The level of a stream type code ("51", "22", ...), compared exactly; none for unknown codes. Shared
    // with the other-sites fetcher.
    static std::optional<QVResolution> levelForStreamType(const std::string& code);
};
