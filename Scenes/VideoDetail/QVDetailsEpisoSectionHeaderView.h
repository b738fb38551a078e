#pragma once
// The foldable header of a section of the half-size episode view: the page title and an expand or
// collapse icon. A tap flips `isFolded` and reports through `actionHandler`; the owner decides what the
// new state means for its table.

#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVDetailsEpisoSectionHeaderView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* kExpandIcon = "12-1 半屏播放页_剧集下载展开icon";
    static constexpr const char* kCollapseIcon = "12-1 半屏播放页_剧集下载收起icon";

    static std::shared_ptr<QVDetailsEpisoSectionHeaderView> create(const std::string& reuseIdentifier);
    explicit QVDetailsEpisoSectionHeaderView(std::string reuseIdentifier);
    std::string className() const override { return "QVDetailsEpisoSectionHeaderView"; }

    UIButtonPtr bgButton;
    UILabelPtr titleLabel;
    UIImageViewPtr foldUnfoldImageView;
    std::function<void(QVDetailsEpisoSectionHeaderView& header)> actionHandler;

    bool isFolded() const { return isFolded_; }
    // Also shows the matching icon.
    void setIsFolded(bool folded);
    const std::optional<std::string>& title() const { return title_; }
    // None clears the label.
    void setTitle(const std::optional<std::string>& title);

    void btnAction();

  private:
    void build();
    bool isFolded_ = true;
    std::optional<std::string> title_;
};

using QVDetailsEpisoSectionHeaderViewPtr = std::shared_ptr<QVDetailsEpisoSectionHeaderView>;
