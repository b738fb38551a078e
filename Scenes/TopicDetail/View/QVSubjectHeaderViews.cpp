/*
 * Assembles the topic header, the description cell and the button menu in static create functions,
 * which first make the object and then add and constrain its subviews. The split is needed because
 * constraints and tap closures take a shared or weak pointer to the object, and none exists while
 * its constructor runs. In the menu a tap goes from the button's closure to an action method and
 * on to the handler the owner has set; with no handler set, the tap does nothing.
 */
#include "Scenes/TopicDetail/View/QVSubjectHeaderViews.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Feed/FeedCardViews.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using HeaderAttr = NSLayoutAttribute;

// A null name gives a view without a picture, which the header uses for its background.
UIImageViewPtr headerImageViewNamed(const char* name) {
    auto view = std::make_shared<UIImageView>(name ? imageWithName(name) : nullptr);
    view->translatesAutoresizingMaskIntoConstraints = false;
    return view;
}

// With selectedToo the pressed picture also serves the selected state, so the button can go on
// showing it after the finger lifts, for as long as it stays selected.
UIButtonPtr headerMenuButton(const char* normal, const char* pressed, bool selectedToo) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setImage(imageWithName(normal), UIControlStateNormal);
    button->setImage(imageWithName(pressed), UIControlStateHighlighted);
    if (selectedToo) {
        button->setImage(imageWithName(pressed), UIControlStateSelected);
    }
    button->translatesAutoresizingMaskIntoConstraints = false;
    return button;
}

}  // namespace

std::shared_ptr<QVSubjectHeaderView> QVSubjectHeaderView::create(CGRect frame) {
    auto header = std::make_shared<QVSubjectHeaderView>(frame);
    UIViewPtr self = header;
    header->bgImageView = headerImageViewNamed(nullptr);
    header->bgImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    header->topImageView = headerImageViewNamed("2-5 专题大图项上滑背景渐变");
    header->bottomImageView = headerImageViewNamed("2-5 专题大图项大图下方渐变");
    header->titleLabel = std::make_shared<UILabel>();
    header->titleLabel->setBackgroundColor(UIColor::clearColor());
    header->titleLabel->setTextColor(UIColor::whiteColor());
    header->titleLabel->setFont(UIFont::systemFontOfSize(18));
    header->titleLabel->setText("龙之谷：破晓奇兵");
    header->titleLabel->translatesAutoresizingMaskIntoConstraints = false;
    // Later subviews draw over earlier ones, so the background goes in first and the title last,
    // above both gradients.
    for (const UIViewPtr& view : {UIViewPtr(header->bgImageView), UIViewPtr(header->topImageView),
                                  UIViewPtr(header->bottomImageView), UIViewPtr(header->titleLabel)}) {
        header->addSubview(view);
    }
    for (auto edge : {HeaderAttr::Left, HeaderAttr::Right, HeaderAttr::Top, HeaderAttr::Bottom}) {
        feedCardPin(header->bgImageView, edge, self, edge, 0);
    }
    feedCardPin(header->topImageView, HeaderAttr::Left, self, HeaderAttr::Left, 0);
    feedCardPin(header->topImageView, HeaderAttr::Right, self, HeaderAttr::Right, 0);
    feedCardPin(header->topImageView, HeaderAttr::Top, self, HeaderAttr::Top, 0);
    feedCardSize(header->topImageView, HeaderAttr::Height, 64);
    feedCardPin(header->bottomImageView, HeaderAttr::Left, self, HeaderAttr::Left, 0);
    feedCardPin(header->bottomImageView, HeaderAttr::Right, self, HeaderAttr::Right, 0);
    // The y axis points down, so the offset of 12 lets the gradient reach 12 points below the
    // header's bottom edge, while the title's -2 keeps that label just inside it.
    feedCardPin(header->bottomImageView, HeaderAttr::Bottom, self, HeaderAttr::Bottom, 12, 700);
    feedCardSize(header->bottomImageView, HeaderAttr::Height, 64);
    feedCardPin(header->titleLabel, HeaderAttr::Left, self, HeaderAttr::Left, 10);
    feedCardPin(header->titleLabel, HeaderAttr::Bottom, self, HeaderAttr::Bottom, -2, 700);
    // The width is taken from the frame passed to create and does not follow a later resize. A
    // 320-point frame gives a 300-point title from x = 10 to x = 310, leaving equal margins.
    feedCardSize(header->titleLabel, HeaderAttr::Width, frame.size.width - 20);
    return header;
}

std::shared_ptr<QVSubjectHeaderDesCell> QVSubjectHeaderDesCell::create(UITableViewCellStyle style,
                                                                       std::string reuseIdentifier) {
    auto cell = std::make_shared<QVSubjectHeaderDesCell>(style, std::move(reuseIdentifier));
    UIViewPtr self = cell;
    cell->contentView()->setBackgroundColor(UIColor::colorWithHexString("222222"));
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(11));
    label->setNumberOfLines(2);
    label->setText(
        "这是一段专题简介的示例文字：几部好片放在一起，讲同一个故事的不同侧面，值得一部接一部地看下去。");
    label->translatesAutoresizingMaskIntoConstraints = false;
    cell->desLabel = label;
    // The label is a child of the cell itself, not of its content view, so the pins below refer to
    // the cell. They leave 14 points above and 15 below: a 60-point cell gives the label 31.
    cell->addSubview(label);
    feedCardPin(label, HeaderAttr::Top, self, HeaderAttr::Top, 14);
    feedCardPin(label, HeaderAttr::Left, self, HeaderAttr::Left, 10);
    feedCardPin(label, HeaderAttr::Bottom, self, HeaderAttr::Bottom, -15);
    feedCardPin(label, HeaderAttr::Right, self, HeaderAttr::Right, -10);
    return cell;
}

// The buttons exist from construction on, but they get their targets, superview and constraints in
// create.
QVSubjectMenuView::QVSubjectMenuView(CGRect frame)
    : UIView(frame),
      backButton(headerMenuButton("2-5 专题大图项专题_返回icon", "2-5 专题大图项返回按钮点击", false)),
      favorButton(headerMenuButton("2-5 专题大图项收藏icon", "2-5 专题大图项收藏成功icon", true)),
      shareButton(headerMenuButton("2-5 专题大图项专题_分享icon", "2-5 专题大图项分享点击", false)) {
    setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<QVSubjectMenuView> QVSubjectMenuView::create(CGRect frame) {
    auto menu = std::make_shared<QVSubjectMenuView>(frame);
    UIViewPtr self = menu;
    // The menu owns the buttons and the buttons keep these closures, so capturing a strong pointer
    // would form a cycle and the menu would never be freed. Locking the weak pointer also keeps
    // the menu alive until the action returns.
    std::weak_ptr<QVSubjectMenuView> weak = menu;
    menu->backButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto alive = weak.lock()) {
                alive->backAction();
            }
        },
        UIControlEventTouchUpInside, "backAction");
    menu->favorButton->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto alive = weak.lock()) {
                // The cast holds because this closure is registered on favorButton alone, which is
                // a UIButton.
                alive->favorAction(static_cast<UIButton&>(sender));
            }
        },
        UIControlEventTouchUpInside, "favorAction:");
    menu->shareButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto alive = weak.lock()) {
                alive->shareAction();
            }
        },
        UIControlEventTouchUpInside, "shareAction");
    for (const UIViewPtr& button :
         {UIViewPtr(menu->backButton), UIViewPtr(menu->favorButton), UIViewPtr(menu->shareButton)}) {
        menu->addSubview(button);
        feedCardSize(button, HeaderAttr::Width, 44);
        feedCardSize(button, HeaderAttr::Height, 44);
        feedCardPin(button, HeaderAttr::CenterY, self, HeaderAttr::CenterY, 0);
    }
    feedCardPin(menu->backButton, HeaderAttr::Left, self, HeaderAttr::Left, 0);
    // Favourite ends where the 44-point share button begins. In a 320-point menu it spans x = 232
    // to 276 and share spans 276 to 320, with no gap between them.
    feedCardPin(menu->favorButton, HeaderAttr::Right, self, HeaderAttr::Right, -44);
    feedCardPin(menu->shareButton, HeaderAttr::Right, self, HeaderAttr::Right, 0);
    return menu;
}

void QVSubjectMenuView::backAction() {
    if (backHandler) {
        // The handler runs from a local copy because it may replace or clear backHandler, and that
        // would destroy the closure while it is still executing. The other two actions copy theirs
        // for the same reason.
        auto handler = backHandler;
        handler();
    }
}

void QVSubjectMenuView::favorAction(UIButton& sender) {
    if (favorHandler) {
        auto handler = favorHandler;
        handler(sender);
    }
}

void QVSubjectMenuView::shareAction() {
    if (shareHandler) {
        auto handler = shareHandler;
        handler();
    }
}

// A button's frame is expressed in its superview's coordinates, so it can be compared with the
// point only while this menu is the superview; other buttons are skipped. In a 320-point menu, x =
// 100 lies between back and favourite and gives false, so hit testing passes over the menu and its
// subviews.
bool QVSubjectMenuView::pointInside(const CGPoint& point) const {
    for (const auto& button : {backButton, favorButton, shareButton}) {
        if (button && button->superview().get() == this && CGRectContainsPoint(button->frame(), point)) {
            return true;
        }
    }
    return false;
}
