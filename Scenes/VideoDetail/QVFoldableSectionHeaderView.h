#pragma once
// What the foldable section headers of the episode and variety pickers share: a tappable background, the
// section title and a fold icon. A tap flips `isFolded` (the icon follows) and then reports through the
// subclass's `actionHandler`; the owner decides what the new state means for its table.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVFoldableSectionHeaderView : public UITableViewHeaderFooterView {
  public:
    UIButtonPtr bgButton;
    UILabelPtr titleLabel;
    UIImageViewPtr foldUnfoldImageView;

    bool isFolded() const { return isFolded_; }
    // Also shows the matching icon.
    void setIsFolded(bool folded);
    const std::optional<std::string>& title() const { return title_; }
    // None clears the label.
    void setTitle(const std::optional<std::string>& title);
    // Flips the fold state, then reports the tap.
    void btnAction();

  protected:
    QVFoldableSectionHeaderView(std::string reuseIdentifier, const char* foldedIcon,
                                const char* unfoldedIcon);
    // The light look of the half-screen lists: the parts in a white content view under a grey tap area
    // `height` points high; the header starts folded.
    void buildLight(double height);
    // The dark look of the full-screen pickers: the parts on the header itself over a dark tap area `height`
    // points high, `separator` along the bottom; the header starts unfolded.
    void buildDark(double height, const UIViewPtr& separator);
    virtual void reportTap() = 0;

  private:
    const char* foldedIcon_;
    const char* unfoldedIcon_;
    bool isFolded_ = true;
    std::optional<std::string> title_;
};

// Hands the tapped header to the handler as its own class.
template <class Header>
class QVFoldableSectionHeader : public QVFoldableSectionHeaderView {
  public:
    std::function<void(Header& header)> actionHandler;

  protected:
    using QVFoldableSectionHeaderView::QVFoldableSectionHeaderView;
    void reportTap() override {
        if (actionHandler) {
            // The handler may replace itself; keep it alive while it runs.
            auto handler = actionHandler;
            handler(static_cast<Header&>(*this));
        }
    }
};
