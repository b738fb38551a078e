#pragma once
// One card of a feed page: a 200-point poster with a tag and an episode label on it, title and play
// count, a description line, an extra line and the favour, share and dislike buttons. Button touches go
// to the owner through BtnBlock with the card's album id; each button carries the card's section as tag.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

struct QVFeedItem;

enum class QVFallsItemCellBtnType : std::uint8_t { favor = 0, share = 1, dislike = 2 };

class QVFallsItemCell : public UITableViewCell {
  public:
    using ButtonBlock =
        std::function<void(UIControl& button, QVFallsItemCellBtnType kind, const std::string& albumID)>;

    static constexpr double kPosterInset = 10;
    static constexpr double kPosterHeight = 200;
    static constexpr double kBelowPoster = 104;
    static constexpr double kEpisodeLabelTop = 195;

    explicit QVFallsItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             std::string reuseIdentifier = {});
    std::string className() const override { return "QVFallsItemCell"; }

    UIImageViewPtr posterView;
    UIImageViewPtr categoryBgImgv;
    UILabelPtr categoryLb;
    UILabelPtr titleLb;
    UILabelPtr descriptionLb;
    UILabelPtr subDesc;
    UIImageViewPtr playIcon;
    UILabelPtr playCountLb;
    UIButtonPtr favorBtn;
    UIButtonPtr shareBtn;
    UIButtonPtr dislikeBtn;
    UIImageViewPtr episoNumLbBgView;
    UILabelPtr episoNumLb;
    std::optional<double> CellWidth;
    std::string albumID;
    ButtonBlock BtnBlock;

    void fillCell(const QVFeedItem& item, long index);
    // Places the tag text and the episode label for their texts.
    void layoutSubLabels();
    void layoutSubviews() override;

    // The row height of a card: the poster with its margins and the text and button area below it.
    static double templateHeight();

  private:
    void setupUI();
    void onButton(UIControl& button, QVFallsItemCellBtnType kind);
};
