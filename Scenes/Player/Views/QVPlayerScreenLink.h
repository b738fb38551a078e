#pragma once
// What the player views ask of the player screen they sit on: whether the current episode's play
// addresses have been fetched, its resolution levels, the one playing and the change to another. The
// player screen implements it; views hold it weakly.

#include <optional>
#include <vector>

#include "App/API/QVEnumerations.h"

class QVPlayerScreenLink {
  public:
    virtual ~QVPlayerScreenLink() = default;

    // Whether the addresses of the current episode have been fetched (so a resolution list exists).
    virtual bool hasResolutionFetcher() const = 0;
    // The levels of the current episode (empty before the first fetch).
    virtual std::vector<QVResolution> allResolutions() const = 0;
    virtual std::optional<QVResolution> currentResolution() const = 0;
};
