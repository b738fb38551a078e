#pragma once
// A suggestion row split in two: the title, whose tap searches the title's text, and a "播放" button at
// the right end, whose tap closes the search page without playing. White on a dark clear background; the
// suggestion list does not use it.

#include <memory>
#include <string>

#include "Scenes/Search/QVSearchSuggestRequest.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVSearchSuggestTitlePlayCell : public UITableViewCell {
  public:
    static constexpr double kTitleAlpha = 0.7;
    static constexpr const char* kPlayTitle = "播放";
    static constexpr const char* kPlayImage = "15-5 搜索推荐文字栏播放icon";

    static std::shared_ptr<QVSearchSuggestTitlePlayCell> create(const std::string& reuseIdentifier);
    explicit QVSearchSuggestTitlePlayCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchSuggestTitlePlayCell"; }

    UIButtonPtr titleBgButton;
    UILabelPtr titleLabel;
    UIViewPtr verticalSeperatorView;
    UIButtonPtr playButton;
    UIViewPtr seperatorView;
    std::shared_ptr<QVSearchSuggestItem> dataItem;

    void titleTouchDownAction();
    void titleTouchUpOutsideAction();
    // Records the title's text in the history and searches it on the page.
    void titleTouchUpInsideAction();
    void playAction();

  private:
    void build();
};
