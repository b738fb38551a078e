#pragma once
// The pages from which the user picks episodes of an album to download: the series page (a grid of episode
// numbers) and the variety page (a list of titled episodes). The player fills them before it pushes one.
// Until offline download is built they hold what they are given and show the album's title.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "platform/uikit/UIViewController.h"

class QVDownloadEpisodeController : public UIViewController {
  public:
    std::string albumTitle;
    std::string aid;
    std::int64_t cid = 0;
    std::string source;
    std::string type;
    std::string label;
    long pageSize = 10;
    long episodeNum = 0;
    std::vector<std::string> pageTitles;
    std::vector<QVDetailsItemsVideosModelPtr> videoList;
    // -1: no page chosen yet.
    long curPage = -1;
    std::optional<QVResolution> curResolution;
    std::optional<std::vector<QVResolution>> allResolutions;
    std::string refPageId;

    void viewDidLoad() override;
};

class QVDownloadTVEpisodeController : public QVDownloadEpisodeController {
  public:
    std::string className() const override { return "QVDownloadTVEpisodeController"; }
    // 1-based position of the episode the player plays.
    long curIdxPlaying = 0;
};

class QVDownloadZYEpisodeController : public QVDownloadEpisodeController {
  public:
    std::string className() const override { return "QVDownloadZYEpisodeController"; }
};
