#pragma once
// The pages from which the user picks episodes of an album to download: the series page (a grid of episode
// numbers) and the variety page (a list of titled episodes). The player fills them before it pushes one.
// Episodes already queued show as taken; the others are picked and queued together at the level of the
// download bar's resolution button.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "platform/uikit/UIViewController.h"

class QVChooseResolutionController;
class UIButton;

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
    // The level the picked episodes are queued at; the first preferred level until one is chosen.
    std::optional<QVResolution> selectedResolution;
    // Video ids picked and not yet queued.
    std::set<std::string> picked;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Queues every picked episode at the chosen level, in the list's order.
    void startDownloads();
    // Opens the resolution sheet over the window; nothing without levels to offer.
    void chooseResolution();

  protected:
    // Series pages name an episode by its number, variety pages by its title.
    virtual std::string episodeName(const QVDetailsItemsVideosModel& video) const { return video.title; }

  private:
    void reloadEpisodes();

    std::vector<std::shared_ptr<UIButton>> episodeButtons_;
    std::shared_ptr<UIButton> resolutionButton_;
    std::shared_ptr<QVChooseResolutionController> chooser_;
};

class QVDownloadTVEpisodeController : public QVDownloadEpisodeController {
  public:
    std::string className() const override { return "QVDownloadTVEpisodeController"; }
    // 1-based position of the episode the player plays.
    long curIdxPlaying = 0;

  protected:
    std::string episodeName(const QVDetailsItemsVideosModel& video) const override { return video.order; }
};

class QVDownloadZYEpisodeController : public QVDownloadEpisodeController {
  public:
    std::string className() const override { return "QVDownloadZYEpisodeController"; }
};
