#pragma once
// What the play page knows of an outside-site episode besides its addresses: the web page it plays from
// (learnt from the fetcher's play-page notice) and, through the fetcher, the quality of its first stream.
// The stream failure report reads both.

#include <optional>
#include <string>

#include "stream/QVExternalStreamRemoteLogger.h"

class QVExternalStreamPageLogger : public QVExternalStreamRemoteLogger {
  public:
    std::optional<std::string> pageUrl;
};
