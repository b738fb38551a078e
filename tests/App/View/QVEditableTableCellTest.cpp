#include <gtest/gtest.h>

#include "App/View/QVDateHeaderView.h"
#include "App/View/QVEditableTableCell.h"
#include "App/View/QVMenuView.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/TestSupport.h"

namespace {

struct Record : QVEditableItemType {
    std::string title = "Title";
    std::optional<std::string> category;
    std::optional<std::string> imageUrl;
    std::optional<double> progress;

    double itemTimestamp() const override { return 0; }
    std::string itemId() const override { return title; }
    bool itemNewFlag() const override { return false; }
    std::string itemTitle() const override { return title; }
    std::optional<std::string> itemCategory() const override { return category; }
    std::optional<std::string> itemDescription() const override { return "description"; }
    std::optional<std::string> itemLeftText() const override { return "left"; }
    std::optional<std::string> itemRightText() const override { return "right"; }
    std::optional<std::string> itemImageUrl() const override { return imageUrl; }
    std::optional<double> itemProgress() const override { return progress; }
};

QVEditableTableCellPtr makeCell() {
    auto cell = QVEditableTableCell::fromNib();
    EXPECT_TRUE(cell);
    return cell;
}

}  // namespace

TEST(QVEditableTableCell, TheInterfaceFileConnectsEveryOutlet) {
    auto cell = makeCell();
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->imageXConstraint.lock());
    EXPECT_TRUE(cell->titleHeightConstraint.lock());
    EXPECT_TRUE(cell->posterImageView.lock());
    EXPECT_TRUE(cell->categoryView.lock());
    EXPECT_TRUE(cell->titleLabel.lock());
    EXPECT_TRUE(cell->leftTextLabel.lock());
    EXPECT_TRUE(cell->descriptionLabel.lock());
    EXPECT_TRUE(cell->rightTextLabel.lock());
    EXPECT_TRUE(cell->progressView.lock());
    EXPECT_TRUE(cell->selectButton.lock());
    EXPECT_EQ(cell->imageXConstraint.lock()->constant(), 10);
    EXPECT_NE(QVEditableTableCell::fromNib(), cell) << "each load makes a new cell";
}

TEST(QVEditableTableCell, EditModeMovesThePosterAndOnlyLeavingItClearsTheMark) {
    auto cell = makeCell();
    auto poster = cell->posterImageView.lock();
    auto check = cell->selectButton.lock();
    cell->switchEditing(true, false);
    EXPECT_EQ(cell->imageXConstraint.lock()->constant(), 33);
    EXPECT_DOUBLE_EQ(poster->frame().origin.x, 33);

    check->setSelected(true);
    cell->switchEditing(true, false);
    EXPECT_TRUE(check->isSelected()) << "entering edit mode keeps the mark";

    cell->switchEditing(false, true);
    EXPECT_FALSE(check->isSelected());
    EXPECT_EQ(cell->imageXConstraint.lock()->constant(), 10);
    EXPECT_DOUBLE_EQ(poster->frame().origin.x, 10);
}

TEST(QVEditableTableCell, CategoryBadgeHidesForNoneOrEmptyAndShowsAgainOnlyAfterReuse) {
    struct Case {
        std::optional<std::string> category;
        bool hiddenAfterFresh;
        std::string labelText;
    };
    for (const Case& c :
         {Case{std::nullopt, true, ""}, Case{std::string(), true, ""}, Case{"电影", false, "电影"}}) {
        auto cell = makeCell();
        auto badge = cell->categoryView.lock();
        Record record;
        record.category = c.category;
        cell->showItem(record);
        EXPECT_EQ(badge->isHidden(), c.hiddenAfterFresh) << c.labelText;
        EXPECT_EQ(badge->categoryLabel()->text(), c.labelText);
    }

    auto cell = makeCell();
    auto badge = cell->categoryView.lock();
    Record none;
    cell->showItem(none);
    Record film;
    film.category = "电影";
    cell->showItem(film);
    EXPECT_TRUE(badge->isHidden()) << "a category does not unhide the badge";
    EXPECT_EQ(badge->categoryLabel()->text(), "电影");
    cell->prepareForReuse();
    EXPECT_FALSE(badge->isHidden());
}

TEST(QVEditableTableCell, TheCategoryTagIsItsPictureWithAWhiteLabelOverThePoster) {
    testing_support::TempHome home;
    auto resources = home.path() / "Resources";
    testing_support::writeFile(resources / "ImageManifest.json", R"({"15-12 收藏类别tag": [60, 36]})");
    Bundle::setMainBundle(std::make_shared<Bundle>(resources.string()));

    auto cell = makeCell();
    cell->setFrame(CGRectMake(0, 0, 375, 83));
    Record record;
    record.category = "电视剧";
    cell->showItem(record);
    cell->layoutIfNeeded();
    auto tag = cell->categoryView.lock();
    auto picture = tag->bgImageView()->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->name(), "15-12 收藏类别tag");
    EXPECT_EQ(tag->bgImageView()->superview().get(), tag.get());
    EXPECT_EQ(tag->categoryLabel()->superview().get(), tag.get());
    EXPECT_EQ(tag->subviews().front(), tag->bgImageView()) << "the label lies on the picture";
    EXPECT_EQ(tag->category(), "电视剧");
    EXPECT_EQ(tag->categoryLabel()->font()->pointSize(), 12);
    EXPECT_EQ(tag->categoryLabel()->textColor()->hexString(), "#FFFFFF");
    EXPECT_EQ(tag->categoryLabel()->textAlignment, NSTextAlignment::Center);
    EXPECT_EQ(tag->layer()->borderWidth, 0) << "the picture is the tag's only frame";

    CGRect bounds = tag->bounds();
    EXPECT_GT(bounds.size.width, tag->categoryLabel()->intrinsicContentSize().width);
    EXPECT_EQ(tag->bgImageView()->frame(), bounds);
    EXPECT_EQ(tag->categoryLabel()->frame(), bounds);
    auto poster = cell->posterImageView.lock()->frame();
    auto place = tag->frame();
    EXPECT_EQ(place.origin, poster.origin) << "over the poster's corner";
    EXPECT_LE(place.size.width, poster.size.width);
    EXPECT_LE(place.size.height, poster.size.height);

    tag->setCategory(std::nullopt);
    EXPECT_EQ(tag->categoryLabel()->text(), "");
    EXPECT_FALSE(tag->category());
    EXPECT_EQ(tag->bgImageView()->image(), picture) << "no category leaves only the picture";

    // The app ships the tag picture among its resources.
    Bundle::setMainBundle(
        std::make_shared<Bundle>((testing_support::sourceDir() / "App" / "Resources").string()));
    auto shipped = QVFavorCategoryView::create()->bgImageView()->image();
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(shipped->hasPixels());
    EXPECT_EQ(shipped->size(), CGSizeMake(20, 16));
    Bundle::setMainBundle(nullptr);
}

TEST(QVEditableTableCell, FillsTextsProgressAndPoster) {
    testing_support::TempHome home;
    auto resources = home.path() / "Resources";
    testing_support::writeFile(resources / "ImageManifest.json", R"({"default_small": [56, 32]})");
    Bundle::setMainBundle(std::make_shared<Bundle>(resources.string()));

    auto cell = makeCell();
    Record record;
    record.title = "甄嬛传";
    record.progress = 0.25;
    record.imageUrl = "http://127.0.0.1:1/poster.png";
    cell->showItem(record);
    EXPECT_EQ(cell->titleLabel.lock()->text(), "甄嬛传");
    EXPECT_EQ(cell->descriptionLabel.lock()->text(), "description");
    EXPECT_EQ(cell->leftTextLabel.lock()->text(), "left");
    EXPECT_EQ(cell->rightTextLabel.lock()->text(), "right");
    EXPECT_FALSE(cell->progressView.lock()->isHidden());
    EXPECT_DOUBLE_EQ(cell->progressView.lock()->progress(), 0.25);
    auto placeholder = cell->posterImageView.lock()->image();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->name(), "default_small");

    Record bare;
    cell->showItem(bare);
    EXPECT_TRUE(cell->progressView.lock()->isHidden());
    EXPECT_FALSE(cell->posterImageView.lock()->image()) << "no address clears the poster";
    cell->prepareForReuse();
    EXPECT_FALSE(cell->progressView.lock()->isHidden());
    Bundle::setMainBundle(nullptr);
}

TEST(QVDateHeaderView, ShowsTheDateAndKeepsTheSeparatorWithout) {
    auto table = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
    auto header = std::make_shared<QVDateHeaderView>("dateHeader");
    header->setFrame(CGRectMake(0, 0, 320, 40));
    table->addSubview(header);
    header->setDate("2016-05-04");
    header->layoutIfNeeded();
    EXPECT_EQ(header->dateLabel->text(), "2016-05-04");
    EXPECT_EQ(header->date(), "2016-05-04");
    EXPECT_DOUBLE_EQ(header->dateLabel->frame().origin.x, 10);
    EXPECT_DOUBLE_EQ(header->dateLabel->frame().origin.y, 18);
    EXPECT_DOUBLE_EQ(header->dateLabel->frame().size.width, 300);
    EXPECT_EQ(header->seperatorView->frame(), CGRectMake(0, 39, 320, 1));

    header->setDate(std::nullopt);
    EXPECT_EQ(header->dateLabel->text(), "");
    EXPECT_FALSE(header->date());
    EXPECT_EQ(header->seperatorView->superview(), header->contentView());
    EXPECT_FALSE(header->seperatorView->isHidden());
}

TEST(QVMenuView, TheInterfaceFileGivesTheBarWithBothButtons) {
    auto bar = QVMenuView::fromNib();
    ASSERT_TRUE(bar);
    auto select = bar->selectButton.lock();
    auto remove = bar->deleteButton.lock();
    ASSERT_TRUE(select);
    ASSERT_TRUE(remove);
    EXPECT_EQ(select->superview(), bar);
    EXPECT_EQ(remove->superview(), bar);
    EXPECT_EQ(select->titleForState(UIControlStateNormal), "全选");
    EXPECT_DOUBLE_EQ(bar->frame().size.height, QVMenuView::kHeight);
}

TEST(QVEditableTableCell, TheCategoryTagTakesOnlyItsTextsWidthAndTheTitleTheRest) {
    auto cell = makeCell();
    cell->setFrame(CGRectMake(0, 0, 375, 84));
    Record record;
    record.title = "长歌 第3集";
    record.category = "电视剧";
    cell->showItem(record);
    cell->layoutIfNeeded();
    auto badge = cell->categoryView.lock();
    auto title = cell->titleLabel.lock();
    EXPECT_LT(badge->frame().size.width, 60);
    auto poster = cell->posterImageView.lock()->frame();
    EXPECT_DOUBLE_EQ(title->frame().origin.x, poster.origin.x + poster.size.width + 10)
        << "the title starts beside the poster, the tag lying over it";
    EXPECT_GT(title->frame().size.width, 150);
}
