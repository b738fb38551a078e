#pragma once
// The narrow dark panel that slides in from the right edge over the full-screen player with a short list
// of choices (resolutions, more options, download resolutions). It closes on a choice, by itself a few
// seconds after it arrived, and on a touch anywhere outside it (which still reaches what lies below).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Player/Views/PlayerPopMenuItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

enum class PlayerPopMenuViewStyle : std::uint8_t { Resolution = 0, MoreOptions = 1, DownloadResolution = 2 };

// A more-options row: picture and title.
class MoreOptionTableViewCell : public UITableViewCell {
  public:
    explicit MoreOptionTableViewCell(const std::string& reuseIdentifier);
    std::string className() const override { return "MoreOptionTableViewCell"; }
    UILabelPtr optionTitleLabel;
    UIImageViewPtr imgView;
};

class PlayerPopShadowLayer : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    // Placed just beyond the right edge of the screen, `width` x `height`.
    static std::shared_ptr<PlayerPopShadowLayer> create(std::vector<PlayerPopMenuItemPtr> content,
                                                        PlayerPopMenuViewStyle viewType, double width,
                                                        double height);
    explicit PlayerPopShadowLayer(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "PlayerPopShadowLayer"; }

    static constexpr double kItemHeight = 64;
    double itemHeight() const { return kItemHeight; }
    const std::string menuCellId = "menuCellId";
    const std::string moreOptionCellReuseId = "MoreOptionCellId";
    const std::string downloadResolutionCellReuseId = "downloadResolutionCellReuseId";
    std::shared_ptr<UITableView> contentTableView;
    std::optional<std::vector<PlayerPopMenuItemPtr>> content;
    PlayerPopMenuViewStyle viewType = PlayerPopMenuViewStyle::Resolution;

    // The larger side of the main screen, taken once.
    static double screenLongSide();

    void showAt(const UIViewPtr& view, bool animate);
    void hide(double delay, bool animate);
    void autoHideAction(double seconds);
    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;

    UITableViewCellPtr resulotionCell(UITableView& tableView, const PlayerPopMenuItem& item);
    UITableViewCellPtr downloadResulotionCell(UITableView& tableView, const PlayerPopMenuItem& item);
    UITableViewCellPtr moreOptionCell(UITableView& tableView, const PlayerPopMenuItem& item);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    void build(double width, double height);
    // Slides the panel out beyond the right edge after `delay`, then removes it.
    void slideOut(double delay);
    std::shared_ptr<PlayerPopShadowLayer> self();
    UITableViewCellPtr titleCell(UITableView& tableView, const std::string& identifier,
                                 const PlayerPopMenuItem& item, bool marksSelected);
};

using PlayerPopShadowLayerPtr = std::shared_ptr<PlayerPopShadowLayer>;
