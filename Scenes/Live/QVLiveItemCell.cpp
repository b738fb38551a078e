/*
 * Draws the live hall's two kinds of row: a poster over a strip of text, and two opposing sides
 * over a pitch picture. In both, fill() blanks the row, writes the item's texts and pictures,
 * records the widths that depend on them and asks for a layout pass. layoutSubviews() then works
 * out frames from those widths and the row's present size; views it does not touch keep the frames
 * of the constructor. The helpers at the top serve both cells, so a tag is sized and placed alike
 * in either.
 */
#include "Scenes/Live/QVLiveItemCell.h"

#include <algorithm>

#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

constexpr double kLiveHallTagHeight = 20;
constexpr double kLiveHallMargin = 10;
// The day, name, title and badge under the poster: the row less the poster on a 320-point screen.
constexpr double kLiveHallTextStripHeight = 259 - 180;

// Adds a new view on top of those already in the cell, so the order of calls is the drawing order:
// a background has to be made before the label that lies on it.
template <class View>
std::shared_ptr<View> liveHallCellAdd(UITableViewCell& cell, CGRect frame) {
    auto view = std::make_shared<View>(frame);
    cell.contentView()->addSubview(view);
    return view;
}

// Shows the tag text, sizes the label to it and gives the background its stretchable picture.
void liveHallShowTag(const UILabelPtr& tagLabel, const UIImageViewPtr& background, const std::string& text,
                     double& labelWidth, double& backgroundWidth) {
    tagLabel->setHidden(false);
    background->setHidden(false);
    tagLabel->setText(text);
    tagLabel->sizeToFit();
    // Twenty points more than the text, which centring splits into ten on each side: a text 36
    // points wide gets a tag of 56.
    labelWidth = tagLabel->frame().size.width + 20;
    backgroundWidth = labelWidth;
    if (auto image = imageWithName("2-1 Feed大图项标签")) {
        // The ten points at the left and right ends keep their shape and the middle stretches, so
        // one picture suits any text width.
        background->setImage(image->resizableImageWithCapInsets({0, 10, 0, 10}));
    }
}

// The tag's background and label start together at the tag's corner, each as wide as the filling said.
void liveHallPlaceTag(UILabel& tagLabel, UIImageView& background, double labelWidth, double backgroundWidth) {
    // The corner is read back from the background and written unchanged, so a tag stays at the
    // (10, 10) given in the constructor through every layout pass.
    auto corner = background.frame().origin;
    background.setFrame({corner, {backgroundWidth, kLiveHallTagHeight}});
    tagLabel.setFrame({corner, {labelWidth, kLiveHallTagHeight}});
}

// An empty address shows the fallback at once without asking the loader, and an empty placeholder
// name means no fallback picture at all.
void liveHallLoad(const UIImageViewPtr& view, const std::string& url, const std::string& placeholder) {
    UIImagePtr fallback = placeholder.empty() ? nullptr : imageWithName(placeholder);
    if (url.empty()) {
        view->setImage(fallback);
        return;
    }
    WebImageLoader::sharedLoader()->setImageWithURL(view, url, fallback);
}

}  // namespace

QVLiveDateTimeText liveHallDayAndTime(const std::string& beginTime, const std::vector<DateAlias>& dateAlias) {
    auto text = liveDateTimeText(beginTime);
    for (const auto& alias : dateAlias) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: with the date "2024-05-01", the text "2024-05-01 20:00" matches, and one
        // holding that date further along does not. Entries lacking a date or an alias are passed
        // over.
        if (alias.date && alias.alias && beginTime.rfind(*alias.date, 0) == 0) {
            text.date = *alias.alias;
            // The first match wins, and only the day is replaced; the time keeps the text already
            // derived from the start.
            break;
        }
    }
    return text;
}

QVLiveItemCell::QVLiveItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    // Starting frames for a row 320 points wide; the 180-point poster and the 79-point strip add
    // up to a height of 259.
    posterImageView = liveHallCellAdd<UIImageView>(*this, {0, 0, 320, 180});
    posterImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    // Aspect fill enlarges a picture until it covers the frame, so without clipping a poster of
    // another shape would spill over the texts.
    posterImageView->setClipsToBounds(true);
    dateLabel = liveHallCellAdd<UILabel>(*this, {10, 190, 60, 18});
    timeLabel = liveHallCellAdd<UILabel>(*this, {70, 190, 50, 18});
    channelIconView = liveHallCellAdd<UIImageView>(*this, {10, 212, 15, 15});
    descriptionLabel = liveHallCellAdd<UILabel>(*this, {30, 212, 200, 18});
    titleLabel = liveHallCellAdd<UILabel>(*this, {10, 232, 220, 20});
    statusIconView = liveHallCellAdd<UIImageView>(*this, {240, 200, 20, 20});
    statusLabel = liveHallCellAdd<UILabel>(*this, {262, 200, 50, 20});
    for (const auto& label : {dateLabel, timeLabel, descriptionLabel, statusLabel}) {
        label->setFont(UIFont::systemFontOfSize(13));
    }
    descriptionLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    titleLabel->setFont(UIFont::systemFontOfSize(16));
    labelBackgroundImageView = liveHallCellAdd<UIImageView>(*this, {10, 10, 60, 20});
    tagLabel = liveHallCellAdd<UILabel>(*this, {10, 10, 60, 20});
    tagLabel->setFont(UIFont::systemFontOfSize(12));
    tagLabel->textAlignment = NSTextAlignment::Center;
    // Added last so that it lies above the tag, whose corner it shares.
    suggestImageView = liveHallCellAdd<UIImageView>(*this, {10, 10, 40, 20});
    suggestImageView->setImage(imageWithName(kLiveHallSuggestImage));
    suggestImageView->setHidden(true);
}

void QVLiveItemCell::layoutSubviews() {
    // The base layout comes first because the content view's bounds are read right after it.
    UITableViewCell::layoutSubviews();
    // The poster spans the row and leaves the text strip under it; the badge keeps to the right edge at
    // the width of its word, and the texts take the room left of it.
    auto bounds = contentView()->bounds();
    double width = bounds.size.width;
    // A row of 259 points gives a poster of 259 - 79 = 180. A row lower than the strip gives 0
    // instead of a negative height.
    double top = std::max(0.0, bounds.size.height - kLiveHallTextStripHeight);
    posterImageView->setFrame({0, 0, width, top});
    // The date is measured because an alias and a plain date differ in width and the time follows
    // directly: a date 40 points wide puts the time at 10 + 40 + 8 = 58.
    double dateWidth = dateLabel->sizeThatFits({width, 18}).width;
    dateLabel->setFrame({kLiveHallMargin, top + 10, dateWidth, 18});
    timeLabel->setFrame({kLiveHallMargin + dateWidth + 8, top + 10, 50, 18});
    double statusWidth = statusLabel->sizeThatFits({width, 20}).width;
    // Placed from the right edge inwards, each step reading the one before. In a 320-point row
    // with a status 40 points wide, the word starts at 270, the icon at 248, and the texts must
    // end at 238.
    statusLabel->setFrame({width - kLiveHallMargin - statusWidth, top + 20, statusWidth, 20});
    statusIconView->setFrame({statusLabel->frame().origin.x - 22, top + 20, 20, 20});
    double textRight = statusIconView->frame().origin.x - kLiveHallMargin;
    // The logo (none for a programme or a channel without one), then the gap, then the name.
    channelIconView->setFrame({kLiveHallMargin, top + 33, channelIconWidth, 15});
    // With a logo the name starts at 10 + 15 + 5 = 30; with both widths at 0 it moves back to the
    // margin at 10.
    double nameX = kLiveHallMargin + channelIconWidth + channelNameLeading;
    // A wide status can leave no room for the texts; the lower bound turns that into an empty
    // frame instead of a negative width.
    descriptionLabel->setFrame({nameX, top + 32, std::max(0.0, textRight - nameX), 18});
    titleLabel->setFrame({kLiveHallMargin, top + 52, std::max(0.0, textRight - kLiveHallMargin), 20});
    liveHallPlaceTag(*tagLabel, *labelBackgroundImageView, tagLabelWidth, tagLabelBackgroundWidth);
}

// Blanks the texts and pictures of the previous item, so fill() may skip a label it has no value
// for. Colours, hidden flags and recorded widths are not touched, nor is the recommendation
// picture, which is set once in the constructor.
void QVLiveItemCell::reset() {
    posterImageView->setImage(nullptr);
    channelIconView->setImage(nullptr);
    statusIconView->setImage(nullptr);
    for (const auto& label : {dateLabel, timeLabel, descriptionLabel, titleLabel, statusLabel}) {
        label->setText("");
    }
}

void QVLiveItemCell::fill(const QVLiveItem& item, const std::vector<DateAlias>& dateAlias,
                          const std::vector<UIImagePtr>& statusImages) {
    reset();
    // An id of -1 marks a programme with a title, start and state of its own. Any other id is a
    // channel, whose title and start come from the first programme in its list.
    if (item.channelId == -1) {
        titleLabel->setText(item.title);
        auto when = liveHallDayAndTime(item.beginTime, dateAlias);
        dateLabel->setText(when.date);
        timeLabel->setText(when.time);
        // A status that maps to no state leaves the badge blank, as reset() left it.
        if (auto state = liveItemState(item.status)) {
            auto style = liveStatusStyle(*state, statusImages);
            statusIconView->setImage(style.image);
            statusLabel->setText(style.title);
            statusLabel->setTextColor(style.color);
        }
        descriptionLabel->setText(item.match);
        // No logo here, so the match line starts at the left margin. Both widths must be written
        // on each path, since a reused row still holds those of its former item.
        channelIconWidth = 0;
        channelNameLeading = 0;
    } else {
        descriptionLabel->setText(item.channelName);
        // A missing list, an empty one and a null first entry all end in the substitute title,
        // with day and time left blank.
        if (item.programs && !item.programs->empty() && item.programs->front()) {
            const auto& current = *item.programs->front();
            titleLabel->setText(current.title);
            auto when = liveHallDayAndTime(current.beginTime, dateAlias);
            dateLabel->setText(when.date);
            timeLabel->setText(when.time);
        } else {
            titleLabel->setText("暂时获取不到节目名称");
        }
        // A channel is shown as playing whatever its status field holds.
        auto live = liveStatusStyle(QVLiveItemState::Playing, statusImages);
        statusIconView->setImage(live.image);
        statusLabel->setText(live.title);
        statusLabel->setTextColor(live.color);
        if (!item.icon.empty()) {
            // The empty placeholder name keeps the logo's place blank while it loads; its 15
            // points and the gap of 5 are reserved already, so the name does not shift when the
            // picture arrives.
            liveHallLoad(channelIconView, item.icon, "");
            channelIconWidth = 15;
            channelNameLeading = 5;
        } else {
            channelIconWidth = 0;
            channelNameLeading = 0;
        }
    }
    liveHallLoad(posterImageView, item.poster, "default_big");

    if (item.channelId == -1) {
        // Items of cid 1 are tagged by level2 and all others by level1, the same split as in the
        // cell for two sides.
        const auto& tag = item.cid == 1 ? item.level2 : item.level1;
        if (!tag.empty()) {
            liveHallShowTag(tagLabel, labelBackgroundImageView, tag, tagLabelWidth, tagLabelBackgroundWidth);
        } else if (item.cid != 1) {
            tagLabel->setHidden(true);
            labelBackgroundImageView->setHidden(true);
        }
    } else {
        // Channels share one fixed tag, independent of the item's levels.
        liveHallShowTag(tagLabel, labelBackgroundImageView, "卫视节目", tagLabelWidth,
                        tagLabelBackgroundWidth);
    }
    // Has to follow the tag's filling, which makes tagLabel visible again; in the other order the
    // tag's text would show together with the recommendation mark.
    if (item.rec == 1) {
        tagLabel->setHidden(true);
        suggestImageView->setHidden(false);
    } else {
        suggestImageView->setHidden(true);
    }
    // The recorded widths take effect only in layoutSubviews(); without this request a reused row
    // could keep the geometry of its former item.
    setNeedsLayout();
}

QVLiveItemVSCell::QVLiveItemVSCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    // The pitch is added first so that the logos, names, day and time lie on top of it.
    backgroundImageView = liveHallCellAdd<UIImageView>(*this, {0, 0, 320, 180});
    homeImageView = liveHallCellAdd<UIImageView>(*this, {40, 40, 60, 60});
    guestImageView = liveHallCellAdd<UIImageView>(*this, {220, 40, 60, 60});
    homeNameLabel = liveHallCellAdd<UILabel>(*this, {30, 110, 75, 18});
    guestNameLabel = liveHallCellAdd<UILabel>(*this, {215, 110, 75, 18});
    dateLabel = liveHallCellAdd<UILabel>(*this, {130, 60, 60, 18});
    timeLabel = liveHallCellAdd<UILabel>(*this, {130, 80, 60, 18});
    descriptionLabel = liveHallCellAdd<UILabel>(*this, {10, 190, 200, 18});
    // Both names appear a second time in the strip under the pitch; layoutSubviews() leaves these
    // two labels where they are put here.
    homeNameLabel1 = liveHallCellAdd<UILabel>(*this, {10, 208, 90, 18});
    guestNameLabel1 = liveHallCellAdd<UILabel>(*this, {120, 208, 90, 18});
    statusImageView = liveHallCellAdd<UIImageView>(*this, {240, 196, 20, 20});
    statusLabel = liveHallCellAdd<UILabel>(*this, {262, 196, 50, 20});
    for (const auto& label : {homeNameLabel, guestNameLabel, dateLabel, timeLabel}) {
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::whiteColor());
        label->textAlignment = NSTextAlignment::Center;
    }
    for (const auto& label : {descriptionLabel, homeNameLabel1, guestNameLabel1, statusLabel}) {
        label->setFont(UIFont::systemFontOfSize(13));
    }
    labelBackgroundImageView = liveHallCellAdd<UIImageView>(*this, {10, 10, 60, 20});
    tagLabel = liveHallCellAdd<UILabel>(*this, {10, 10, 60, 20});
    tagLabel->setFont(UIFont::systemFontOfSize(12));
    tagLabel->textAlignment = NSTextAlignment::Center;
}

void QVLiveItemVSCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // The pitch spans the row; each side's logo and name keep their place in its width, the day and
    // time stay in the middle and the badge at the right edge.
    double width = contentView()->bounds().size.width;
    // Turns a position in a 320-point row into one for the actual width. In a row of 640 points
    // the sides' centre lines, 70 and 250, become 140 and 500; the 60-point logos keep their size,
    // so the home logo starts at 140 - 30 = 110.
    auto across = [width](double x) { return x * width / 320; };
    backgroundImageView->setFrame({0, 0, width, 180});
    homeImageView->setFrame({across(70) - 30, 40, 60, 60});
    guestImageView->setFrame({across(250) - 30, 40, 60, 60});
    homeNameLabel->setFrame({across(70) - homeLabelWidth / 2, 110, homeLabelWidth, 18});
    // The guest's name is not measured by fill(), so its frame keeps the 75 points of the
    // constructor and is merely moved; centred text keeps a short name under its logo.
    auto guest = guestNameLabel->frame();
    guestNameLabel->setFrame({across(250) - guest.size.width / 2, 110, guest.size.width, 18});
    dateLabel->setFrame({width / 2 - 40, 60, 80, 18});
    timeLabel->setFrame({width / 2 - 40, 80, 80, 18});
    double statusWidth = statusLabel->sizeThatFits({width, 20}).width;
    statusLabel->setFrame({width - kLiveHallMargin - statusWidth, 196, statusWidth, 20});
    statusImageView->setFrame({statusLabel->frame().origin.x - 22, 196, 20, 20});
    // One margin is taken off for the left edge and one for the gap before the icon: an icon at
    // 248 leaves 228 points, which end at 238.
    descriptionLabel->setFrame(
        {kLiveHallMargin, 190, std::max(0.0, statusImageView->frame().origin.x - 2 * kLiveHallMargin), 18});
    liveHallPlaceTag(*tagLabel, *labelBackgroundImageView, tagLabelWidth, tagLabelBackgroundWidth);
}

void QVLiveItemVSCell::reset() {
    for (const auto& view : {homeImageView, backgroundImageView, guestImageView, statusImageView}) {
        view->setImage(nullptr);
    }
    for (const auto& label : {homeNameLabel, guestNameLabel, dateLabel, timeLabel, descriptionLabel,
                              homeNameLabel1, guestNameLabel1, statusLabel}) {
        label->setText("");
    }
}

void QVLiveItemVSCell::fill(const QVLiveItem& item, const std::vector<DateAlias>& dateAlias,
                            const std::vector<UIImagePtr>& statusImages) {
    reset();
    backgroundImageView->setImage(imageWithName("15-19直播对抗赛模块直播_对抗赛_足球背景"));
    liveHallLoad(homeImageView, item.homeImgUrl, "default_small");
    homeNameLabel->setText(item.home);
    // Sized here just to measure the name; layoutSubviews() gives the label its final frame.
    homeNameLabel->sizeToFit();
    // A name 50 points wide keeps its 50, and one of 120 is held to 75 so that it stays centred
    // under the logo without reaching into the middle.
    homeLabelWidth = std::min(homeNameLabel->frame().size.width, kHomeNameMaxWidth);
    homeNameLabel1->setText(item.home);
    liveHallLoad(guestImageView, item.guestImgUrl, "default_small");
    guestNameLabel->setText(item.guest);
    guestNameLabel1->setText(item.guest);
    auto when = liveHallDayAndTime(item.beginTime, dateAlias);
    dateLabel->setText(when.date);
    timeLabel->setText(when.time);
    if (auto state = liveItemState(item.status)) {
        auto style = liveStatusStyle(*state, statusImages);
        statusImageView->setImage(style.image);
        statusLabel->setText(style.title);
        statusLabel->setTextColor(style.color);
    }
    std::string tag;
    // The match line is written for cid 1 alone; for other items the description stays blank after
    // reset().
    if (item.cid == 1) {
        descriptionLabel->setText(item.match);
        tag = item.level2;
    } else {
        tag = item.level1;
    }
    if (!tag.empty()) {
        liveHallShowTag(tagLabel, labelBackgroundImageView, tag, tagLabelWidth, tagLabelBackgroundWidth);
    } else if (item.cid != 1) {
        tagLabel->setHidden(true);
        labelBackgroundImageView->setHidden(true);
    }
    // Lets the new home name and tag widths reach the frames.
    setNeedsLayout();
}
