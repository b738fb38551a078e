#pragma once
// The player screen's reporter for outside streams. The external fetcher only tells it the quality of the
// first reply entry; the player screen derives its own reporter from this.

#include <optional>

#include "stream/QVResolution.h"

class QVExternalStreamRemoteLogger {
  public:
    virtual ~QVExternalStreamRemoteLogger() = default;

    std::optional<StreamDefinition> definition;
};
