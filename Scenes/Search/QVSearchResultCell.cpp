/*
 * Builds the rows and section headers of the search result list and carries out a row's tap. Each
 * view comes from a create function that constructs it and then runs build, which makes the
 * subviews and ties them with constraints; setters fill in what varies afterwards. A tap goes from
 * the background button to touchUpInsideAction, which reports it and then either opens the player
 * or posts the web page notification and adds a history record. The tap reads the item last given
 * to setDataItem and the process-wide QVSearchResultState, so both must describe the list on
 * screen.
 */
#include "Scenes/Search/QVSearchResultCell.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "App/API/Models/QVHistoryItem.h"
#include "App/AppDelegate.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Search/QVSearchRedCharsManager.h"
#include "Scenes/Search/QVSearchResultView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

using ResultViews = std::map<std::string, std::shared_ptr<UIView>>;

// Adds one group of constraints per line, a line being a visual format and its alignment options.
// Every name inside a format must be a key of views or metrics, spelled the same way.
void addResultFormats(const std::shared_ptr<UIView>& host,
                      const std::vector<std::pair<std::string, unsigned>>& lines,
                      const std::map<std::string, double>& metrics, const ResultViews& views) {
    for (const auto& [format, options] : lines) {
        host->addConstraints(
            NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
    }
}

// Lays a line one point high along the bottom edge of the content view. The line is added as a
// subview first, because constraints between two views need a common ancestor.
void pinResultHeaderLine(const std::shared_ptr<UIView>& content, const UIViewPtr& line) {
    line->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
    content->addSubview(line);
    mas_makeConstraints(line, [&](MASConstraintMaker& make) {
        make.bottom().equalTo(mas_bottom(content));
        make.left().equalTo(mas_left(content));
        make.right().equalTo(mas_right(content));
        make.height().equalTo(1.0);
    });
}

// The prompt's four edges, each the same edge of the content view plus the constant.
void pinResultPrompt(const std::shared_ptr<UIView>& content, const UILabelPtr& label) {
    content->addSubview(label);
    mas_makeConstraints(label, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(0);
        make.left().equalTo(mas_left(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(10);
        make.bottom().equalTo(mas_bottom(content)).offset(1);
    });
}

}  // namespace

// Brackets are added to the unreserved set, so "a b[1]" becomes "a%20b[1]".
std::string searchResultKeywordParameter(const std::string& keyword) {
    return addingPercentEncoding(keyword, CharacterSet::URLUnreservedCharacterSet().adding("[]"));
}

// Construction takes two steps because build calls shared_from_this, which works only once a
// shared pointer owns the object. Calling build from the constructor would throw.
std::shared_ptr<QVSearchResultCategoryView> QVSearchResultCategoryView::create(const CGRect& frame) {
    auto view = std::make_shared<QVSearchResultCategoryView>(frame);
    view->build();
    return view;
}

QVSearchResultCategoryView::QVSearchResultCategoryView(const CGRect& frame) : UIView(frame) {}

void QVSearchResultCategoryView::build() {
    setBackgroundColor(UIColor::clearColor());
    bgImageView = std::make_shared<UIImageView>(imageWithName("15-4 搜索结果栏分类标签"));
    bgImageView->setBackgroundColor(UIColor::clearColor());
    categoryLabel = std::make_shared<UILabel>();
    categoryLabel->setFont(UIFont::systemFontOfSize(11));
    categoryLabel->setTextColor(UIColor::whiteColor());
    categoryLabel->textAlignment = NSTextAlignment::Center;
    addSubview(bgImageView);
    addSubview(categoryLabel);
    // Left on, the autoresizing masks would be turned into constraints of their own and conflict
    // with the formats below.
    bgImageView->translatesAutoresizingMaskIntoConstraints = false;
    categoryLabel->translatesAutoresizingMaskIntoConstraints = false;
    addResultFormats(shared_from_this(),
                     {{"|[bgImageView]|", 0},
                      {"V:|[bgImageView]|", 0},
                      {"|[categoryLabel]|", 0},
                      {"V:|[categoryLabel]|", 0}},
                     {}, {{"bgImageView", bgImageView}, {"categoryLabel", categoryLabel}});
}

// The label is the only store of the category; there is no separate field to keep in step with it.
std::optional<std::string> QVSearchResultCategoryView::category() const {
    return categoryLabel->text();
}

void QVSearchResultCategoryView::setCategory(const std::optional<std::string>& category) {
    // No category clears the label, so a reused cell does not keep the tag of its previous item.
    categoryLabel->setText(category.value_or(""));
}

std::shared_ptr<QVSearchResultCell> QVSearchResultCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVSearchResultCell>(reuseIdentifier);
    cell->build();
    return cell;
}

QVSearchResultCell::QVSearchResultCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    NSTextAttributes font;
    font.font = UIFont::systemFontOfSize(15);
    titleHeight = 2 * sizeWithAttributes("北京", font).height;
}

void QVSearchResultCell::build() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    // The cell owns the button and the button owns the handler, so a strong pointer in the handler
    // would form a cycle and the cell would never be freed.
    std::weak_ptr<QVSearchResultCell> weak = std::static_pointer_cast<QVSearchResultCell>(shared_from_this());
    bgButton = UIButton::buttonWithType(UIButtonType::Custom);
    bgButton->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("ebebeb"), {1, 1}),
                                 UIControlStateHighlighted);
    bgButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->touchUpInsideAction();
            }
        },
        UIControlEventTouchUpInside, "touchUpInsideAction");
    posterImageView = std::make_shared<UIImageView>();
    posterImageView->setBackgroundColor(UIColor::colorWithHexString("cccccc"));
    posterImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    categoryView = QVSearchResultCategoryView::create();
    titleLabel = std::make_shared<UILabel>();
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::colorWithHexString("333333"));
    titleLabel->setNumberOfLines(2);
    watchImageView = std::make_shared<UIImageView>(imageWithName("playCountImage"));
    watchCountLabel = std::make_shared<UILabel>();
    watchCountLabel->setFont(UIFont::systemFontOfSize(11));
    seperatorView = std::make_shared<UIView>();
    seperatorView->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));

    // The keys are the names used in the formats below; a renamed view has to change in both
    // places and in the loop.
    ResultViews views{{"bgButton", bgButton},
                      {"posterImageView", posterImageView},
                      {"categoryView", categoryView},
                      {"titleLabel", titleLabel},
                      {"watchImageView", watchImageView},
                      {"watchCountLabel", watchCountLabel},
                      {"seperatorView", seperatorView}};
    // The names are listed again because their order is the stacking order. Walking the map would
    // go alphabetically and put categoryView beneath posterImageView, hiding the tag, whereas here
    // the button lies at the back and the tag above the poster.
    for (const auto& name : {"bgButton", "posterImageView", "categoryView", "titleLabel", "watchImageView",
                             "watchCountLabel", "seperatorView"}) {
        views[name]->translatesAutoresizingMaskIntoConstraints = false;
        content->addSubview(views[name]);
    }
    // The poster column fixes the row at 10 + 63 + 11 = 84 points. The title column needs 10 +
    // titleHeight + 10 + 11 within that, so titleHeight may be at most 53 before the flexible gap
    // runs out. The title starts at 10 + 112 + 15 = 137 points from the left, and the play count
    // icon is aligned to the same left edge. The tag sits 5 points inside the poster's left edge,
    // and the button stops one point short of the bottom to leave the separator visible.
    addResultFormats(
        content,
        {{"|[bgButton]|", 0},
         {"V:|[bgButton]-1-|", 0},
         {"|-10-[posterImageView(112)]-15-[titleLabel]-10-|", 0},
         {"V:|-10-[posterImageView(63)]-11-|", 0},
         {"[watchImageView(12)]-5-[watchCountLabel]-10-|",
          NSLayoutFormatAlignAllTop | NSLayoutFormatAlignAllBottom},
         {"V:|-10-[titleLabel(titleHeight)]-(>=0)-[watchImageView(10)]-11-|", NSLayoutFormatAlignAllLeft},
         {"|-15-[categoryView(35)]", 0},
         {"V:|-10-[categoryView(14)]", 0},
         {"|[seperatorView]|", 0},
         {"V:[seperatorView(seperatorHeight)]|", 0}},
        {{"titleHeight", titleHeight}, {"seperatorHeight", 1.0}}, views);
}

// Rewrites all the content that varies between items, which is what lets a cell be reused. The
// item is shared, not copied, so an index or hasResult set on it later is what the next tap
// reports.
void QVSearchResultCell::setDataItem(const std::shared_ptr<QVSearchResultItem>& item) {
    if (!item) {
        return;
    }
    dataItem_ = item;
    WebImageLoader::sharedLoader()->setImageWithURL(posterImageView, item->image,
                                                    imageWithName("default_small"));
    categoryView->setCategory(item->categoryName);
    // Kept beside the label so that reReadTitleLabel can apply the same highlighted text again
    // without parsing the marks a second time.
    storedAttString = QVSearchRedCharsManager::attributedTitle(item->title);
    titleLabel->setAttributedText(*storedAttString);
    watchCountLabel->setText(item->playCount);
}

// Puts the stored highlighted title back into the label; before the first item there is none and
// nothing changes.
void QVSearchResultCell::reReadTitleLabel() {
    if (storedAttString) {
        titleLabel->setAttributedText(*storedAttString);
    }
}

// Reports only recommendation rows, while logQuery reports only search results. The two guards
// test hasResult in opposite ways, so calling both sends a single record.
void QVSearchResultCell::pageClickUpload() {
    if (!dataItem_ || dataItem_->hasResult) {
        return;
    }
    const auto& item = *dataItem_;
    // The first video stands for the whole item; a missing or null one gives an empty "vid".
    std::string gvid =
        item.videos.empty() || !item.videos.front() ? std::string() : item.videos.front()->gvid;
    QVStatManager::defaultStat().pageviewClick(
        QVSearchResultView::kPageIdNoResult, item.index,
        QVSearchResultState::shared().searchResultModel->reid,
        {{"aid", item.id}, {"cid", std::to_string(item.categoryId)}, {"vid", gvid}});
}

// Sends the query record of a search result. The keyword comes from the statistics manager rather
// than from the item, so it is whatever keyWord holds at the time of the tap.
void QVSearchResultCell::logQuery() {
    if (!dataItem_ || !dataItem_->hasResult) {
        return;
    }
    const auto& item = *dataItem_;
    std::string gvid =
        item.videos.empty() || !item.videos.front() ? std::string() : item.videos.front()->gvid;
    auto& stat = QVStatManager::defaultStat();
    auto index = std::to_string(item.index);
    // Item "12" with first video "ab" in category 3 gives the "extend" value "12_ab_3_-_-_-". The
    // row index is sent twice, as "pn" and as "pos".
    stat.sendStat({{"sa", "1"},
                   {"extend", item.id + "_" + gvid + "_" + std::to_string(item.categoryId) + "_-_-_-"},
                   {"kw", searchResultKeywordParameter(stat.keyWord)},
                   {"pn", index},
                   {"pos", index}},
                  4, false);
}

// Checks that the item can be opened, reports the tap, then takes one of two ways depending on the
// stored switch. A row turned away by the checks is not reported either.
void QVSearchResultCell::touchUpInsideAction() {
    if (!dataItem_) {
        return;
    }
    // A row without a video, or of a kind the player does not know, has nothing to open.
    auto item = dataItem_;
    if (item->videos.empty() || !item->videos.front() || item->contentType < 1 || item->contentType > 6) {
        return;
    }
    // The reference stays valid to the end because the local item pointer keeps the item alive,
    // even if the cell is given another one meanwhile.
    const auto& video = *item->videos.front();
    // Both are called without a test here, since each returns at once for the other's kind of row.
    pageClickUpload();
    logQuery();
    // The shared state must already hold a result model, also when the rows shown are
    // recommendations.
    const auto& rows = *QVSearchResultState::shared().searchResultModel;
    // The player way returns before the history record further down, so this method writes a
    // record only when it asks for the web page.
    if (UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey)) {
        auto player = std::make_shared<QVPlayerViewController>();
        QVDetailsParameterData data;
        data.cid = item->categoryId;
        data.gvid = video.gvid;
        data.gaid = item->id;
        data.title = item->title;
        data.type = static_cast<QVFeedItemContentType>(item->contentType);
        data.isLocal = false;
        data.source = item->source;
        data.bucket = rows.bucket;
        data.seid = rows.reid;
        data.refPageId = QVSearchResultView::kPageIdResult;
        data.isForcePlayCur = false;
        player->parameterData = data;
        // Without a navigation controller nothing is pushed and the new player is released on
        // return.
        if (auto navigation = searchContentNavigation()) {
            navigation->pushViewController(player, true);
        }
        return;
    }
    // The page is requested by notification, so the cell needs no link to the screen that shows
    // it.
    NotificationCenter::defaultCenter().postNotificationName(
        kWebViewNotification,
        std::make_shared<nlohmann::json>(nlohmann::json{{"url", video.url}, {"title", item->title}}));
    // The history entry describes the row as an album with a single episode, whose only playable
    // item is the first video under the row's own title.
    auto record = std::make_shared<QVHistoryItem>();
    record->contentType = QVHistoryItemContentType::Album;
    record->id = item->id;
    record->playEpisode = 1;
    record->title = item->title;
    record->episodeNum = 1;
    record->label = item->categoryName;
    auto playable = std::make_shared<QVPlayableItem>();
    playable->title = item->title;
    playable->id = video.gvid;
    playable->url = video.url;
    record->videos = {playable};
    record->source = item->source;
    record->channelId = std::to_string(item->categoryId);
    record->image = item->image;
    // The cast brings the clock's ticks to the unit of QVDate; a coarser unit would not convert
    // implicitly.
    record->recordDate = std::chrono::time_point_cast<QVDate::duration>(std::chrono::system_clock::now());
    QVHistoryController1::shared()->addHistoryItem(record);
}

std::shared_ptr<QVSearchResultHeaderNormalView> QVSearchResultHeaderNormalView::create(
    const std::string& reuseIdentifier) {
    auto view = std::make_shared<QVSearchResultHeaderNormalView>(reuseIdentifier);
    view->build();
    return view;
}

QVSearchResultHeaderNormalView::QVSearchResultHeaderNormalView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier) {}

// Builds a header whose prompt is fixed, so it needs no setter. The plain view replaces the
// default header background.
void QVSearchResultHeaderNormalView::build() {
    setBackgroundView(std::make_shared<UIView>());
    auto content = contentView();
    promptLabel = std::make_shared<UILabel>();
    promptLabel->setTextColor(UIColor::colorWithHexString("959595"));
    promptLabel->setFont(UIFont::systemFontOfSize(12));
    promptLabel->setText("为您搜索到以下结果：");
    pinResultPrompt(content, promptLabel);
    seperatorView = std::make_shared<UIView>();
    pinResultHeaderLine(content, seperatorView);
}

std::shared_ptr<QVSearchResultHeaderAdjustView> QVSearchResultHeaderAdjustView::create(
    const std::string& reuseIdentifier) {
    auto view = std::make_shared<QVSearchResultHeaderAdjustView>(reuseIdentifier);
    view->build();
    return view;
}

QVSearchResultHeaderAdjustView::QVSearchResultHeaderAdjustView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier) {}

void QVSearchResultHeaderAdjustView::build() {
    auto background = std::make_shared<UIView>();
    background->setBackgroundColor(UIColor::clearColor());
    setBackgroundView(background);
    auto content = contentView();
    content->setBackgroundColor(UIColor::clearColor());
    promptLabel = std::make_shared<UILabel>();
    promptLabel->setBackgroundColor(UIColor::clearColor());
    promptLabel->setTextColor(UIColor::colorWithWhite(1, 0.7));
    promptLabel->setFont(UIFont::systemFontOfSize(12));
    pinResultPrompt(content, promptLabel);
    seperatorView = std::make_shared<UIView>();
    pinResultHeaderLine(content, seperatorView);
    // Runs last because setKeys writes to promptLabel. From here on keys() holds a value, a pair
    // of empty strings until the list supplies the real ones.
    setKeys(Keys{});
}

void QVSearchResultHeaderAdjustView::setKeys(const std::optional<Keys>& keys) {
    if (!keys) {
        return;
    }
    keys_ = keys;
    // The pair is used in reverse order: the keyword searched comes first, then the typed one.
    // Keys of "beijin" and "beijing" read "已为您智能转到beijing，继续搜索beijin？".
    promptLabel->setText("已为您智能转到" + keys->second + "，继续搜索" + keys->first + "？");
}

std::shared_ptr<QVSearchResultHeaderNoResultView> QVSearchResultHeaderNoResultView::create(
    const std::string& reuseIdentifier) {
    auto view = std::make_shared<QVSearchResultHeaderNoResultView>(reuseIdentifier);
    view->build();
    return view;
}

QVSearchResultHeaderNoResultView::QVSearchResultHeaderNoResultView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier) {}

// Places one label from the top and the other from the bottom of the content view, with no
// constraint between them, so the header's height decides the space left in the middle.
void QVSearchResultHeaderNoResultView::build() {
    setBackgroundView(std::make_shared<UIView>());
    auto content = contentView();
    noResultLabel = std::make_shared<UILabel>();
    // Zero lifts the limit on lines. With both sides pinned and no bottom constraint, the label
    // wraps at the content width less 20 points and grows downwards.
    noResultLabel->setNumberOfLines(0);
    noResultLabel->setTextColor(UIColor::colorWithHexString("777777"));
    noResultLabel->setFont(UIFont::systemFontOfSize(15));
    noResultLabel->textAlignment = NSTextAlignment::Center;
    content->addSubview(noResultLabel);
    mas_makeConstraints(noResultLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(40);
        make.left().equalTo(mas_left(content)).offset(10);
        // Offsets are added to the edge, so a right or bottom inset has to be negative.
        make.right().equalTo(mas_right(content)).offset(-10);
    });
    watchingPromptLabel = std::make_shared<UILabel>();
    watchingPromptLabel->setBackgroundColor(UIColor::clearColor());
    watchingPromptLabel->setTextColor(UIColor::colorWithHexString("959595"));
    watchingPromptLabel->setFont(UIFont::systemFontOfSize(12));
    watchingPromptLabel->textAlignment = NSTextAlignment::Center;
    watchingPromptLabel->setText("看看大家最近都在看");
    content->addSubview(watchingPromptLabel);
    mas_makeConstraints(watchingPromptLabel, [&](MASConstraintMaker& make) {
        make.bottom().equalTo(mas_bottom(content)).offset(-11);
        make.left().equalTo(mas_left(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-10);
    });
    seperatorView = std::make_shared<UIView>();
    pinResultHeaderLine(content, seperatorView);
}

// Chooses the sentence and remembers the choice. build leaves noResultLabel without text, so this
// must be called for false as well, although the flag already starts as false.
void QVSearchResultHeaderNoResultView::setIsIllegal(bool isIllegal) {
    isIllegal_ = isIllegal;
    noResultLabel->setText(isIllegal ? kIllegalText : kNotFoundText);
}
