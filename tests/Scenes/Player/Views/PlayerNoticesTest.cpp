#include <gtest/gtest.h>

#include "Scenes/Player/Views/QVFullScreenDownloadToast.h"
#include "Scenes/Player/Views/QVPlayerMoreOptionsCell.h"
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVVideoSynopsisHeaderView.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

TEST(PlayerNotices, DownloadToastLabelIsTenWiderThanItsTextAndTheArrowOverlapsIt) {
    auto toast = QVFullScreenDownloadToast::create(CGRectMake(0, 0, 224, 36));
    toast->layoutIfNeeded();
    CGRect text = boundingRectWithSize(std::string(QVFullScreenDownloadToast::kText), CGSizeMake(300, 36),
                                       {.font = UIFont::systemFontOfSize(15)});
    EXPECT_EQ(toast->finishIconView->frame(), CGRectMake(10, 10, 16, 16));
    EXPECT_EQ(toast->toastLabel->frame(), CGRectMake(36, 0, text.size.width + 10, 36));
    EXPECT_EQ(toast->arrowIconView->frame(), CGRectMake(36 + text.size.width + 4, 11, 14, 14));
    auto attributed = toast->toastLabel->attributedText();
    EXPECT_EQ(attributed.attributesAtIndex(7).foregroundColor->hexString(), "#FFFFFF");
    EXPECT_EQ(attributed.attributesAtIndex(8).foregroundColor->hexString(), "#DF3031");
    EXPECT_EQ(attributed.attributesAtIndex(11).foregroundColor->hexString(), "#DF3031");
}

TEST(PlayerNotices, ErrorViewFormFollowsWidthAndIconFlag) {
    struct Owner : UINibOwner {
        UIViewPtr view;
        UIViewPtr back;
        void setOutlet(const std::string& name, const UIViewPtr& outlet) override {
            (name == "playerNeterrorView" ? view : back) = outlet;
        }
    } owner;
    loadNibNamed(QVPlayerNeterrorView::kNibName, &owner);
    auto error = std::dynamic_pointer_cast<QVPlayerNeterrorView>(owner.view);
    ASSERT_NE(error, nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<UIButton>(owner.back), nullptr);
    for (long tag : {QVPlayerNeterrorView::kSmallMessageTag, QVPlayerNeterrorView::kBigMessageTag}) {
        auto label = std::dynamic_pointer_cast<UILabel>(error->viewWithTag(tag));
        ASSERT_NE(label, nullptr) << tag;
        label->setText("网络不能用鸟，请检查网络设置");
    }
    CGRect saved = UIScreen::mainScreen().bounds();
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    struct Case {
        double width;
        bool showIcon;
        bool big;
    };
    const Case cases[] = {{667, true, true}, {667, false, false}, {375, true, false}, {667, true, true}};
    for (const auto& c : cases) {
        error->showIcon = c.showIcon;
        error->setFrame(CGRectMake(0, 0, c.width, 211));
        error->setNeedsLayout();
        error->layoutIfNeeded();
        EXPECT_EQ(!error->bigTipView.lock()->isHidden(), c.big) << c.width << " " << c.showIcon;
        EXPECT_EQ(!error->topView.lock()->isHidden(), c.big);
        EXPECT_EQ(error->smallTipView.lock()->isHidden(), c.big);
    }
    UIScreen::mainScreen().setBounds(saved);
}

TEST(PlayerNotices, MoreOptionsRowPutsTheNameRightAfterTheIcon) {
    auto cell = QVPlayerMoreOptionsCell::create("more");
    cell->setFrame(CGRectMake(0, 0, 160, 44));
    cell->nameLabel->setText("一个非常长的选项名称会一直延伸到行的右边");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->iconImageView->frame(), CGRectMake(25, 0, 44, 44));
    EXPECT_EQ(cell->nameLabel->frame(), CGRectMake(69, 0, 91, 44));
    EXPECT_EQ(cell->seperatorView->frame(), CGRectMake(0, 43, 160, 1));
    EXPECT_EQ(cell->seperatorView->backgroundColor()->hexString(), "#1E1E1F");
}

TEST(PlayerNotices, SynopsisHeaderCardBelowAGreyBand) {
    auto header =
        QVVideoSynopsisHeaderView::initWithReuseIdentifier(QVVideoSynopsisHeaderView::kReuseIdentifier);
    header->setFrame(CGRectMake(0, 0, 375, 90));
    header->videoNameLabel->setText(
        "一个非常非常非常非常非常非常非常非常非常非常非常非常非常非常非常非常长的专辑名字");
    header->layoutIfNeeded();
    EXPECT_EQ(header->containerView->frame(), CGRectMake(0, 10, 375, 80));
    EXPECT_EQ(header->contentView()->backgroundColor()->hexString(), "#F3F3F3");
    EXPECT_EQ(header->openButton->frame(), CGRectMake(0, 0, 375, 44));
    EXPECT_EQ(header->videoNameLabel->frame().origin, CGPointMake(10, 10));
    EXPECT_EQ(header->videoNameLabel->frame().size.width, 345);
    EXPECT_LE(header->videoNameLabel->frame().size.height,
              2 * UIFont::systemFontOfSize(18)->lineHeight() + 1);
    EXPECT_EQ(CGRectGetMaxX(header->publisherLabel->frame()), 405) << "30 beyond the card's right edge";
    EXPECT_EQ(CGRectGetMaxX(header->watchLabel->frame()), 366);
    EXPECT_EQ(CGRectGetMidY(header->watchLabel->frame()), CGRectGetMidY(header->publisherLabel->frame()));
    EXPECT_EQ(header->publisherLabel->text(), "发布者: 罗辑思维");
    EXPECT_FALSE(header->openButton->isSelected());
}

TEST(PlayerNotices, ReplayViewFileConnectsItsPartsAndTheOwner) {
    struct Owner : UINibOwner {
        std::map<std::string, UIViewPtr> outlets;
        void setOutlet(const std::string& name, const UIViewPtr& outlet) override { outlets[name] = outlet; }
    } owner;
    auto views = loadNibNamed(QVPlayerReplayView::kNibName, &owner);
    ASSERT_EQ(views.size(), 1u);
    auto replay = std::dynamic_pointer_cast<QVPlayerReplayView>(owner.outlets["playerReplayView"]);
    ASSERT_NE(replay, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<UIButton>(owner.outlets["replayViewBackButton"]), nullptr);
    ASSERT_NE(replay->replayButton.lock(), nullptr);
    EXPECT_TRUE(replay->replayButton.lock()->isDescendantOfView(replay->bigTipView.lock().get()));
    EXPECT_TRUE(owner.outlets["replayViewBackButton"]->isDescendantOfView(replay->topView.lock().get()));
}
