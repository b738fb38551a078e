/*
 * Builds the sheet for choosing a resolution: a half-transparent cover over the whole screen, with
 * a table that has a title and a close button as its header. One delegate object does the
 * deciding: it supplies and handles the rows, and receives the close button and the background
 * tap. The sheet is returned with its table just below the bottom edge, and resizeView then moves
 * the table into sight.
 */
#include "Scenes/Player/Views/QVChooseResolutionView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<QVChooseResolutionHeaderView> QVChooseResolutionHeaderView::initWithDelegate(
    const std::shared_ptr<QVChooseResolutionDelegate>& delegate) {
    auto header = std::make_shared<QVChooseResolutionHeaderView>();
    header->delegate = delegate;
    header->setupUI();
    return header;
}

void QVChooseResolutionHeaderView::setupUI() {
    double width = UIScreen::mainScreen().bounds().size.width;
    titleLabel = std::make_shared<UILabel>(CGRectMake(10, 12, 60, 14));
    titleLabel->setText("清晰度选择");
    titleLabel->setTextColor(UIColor::colorWithHexString("666666"));
    titleLabel->setFont(UIFont::systemFontOfSize(12));
    addSubview(titleLabel);

    closeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    closeBtn->setFrame(CGRectMake(width - 45, 0, 45, 45));
    closeBtn->setImage(imageWithName("12-1 半屏播放页_清晰度选择_关闭"), UIControlStateNormal);
    addSubview(closeBtn);
    // The button's handler keeps only a weak reference, so the header does not keep its controller
    // alive, and a touch after the controller has gone does nothing.
    std::weak_ptr<QVChooseResolutionDelegate> target = delegate;
    closeBtn->addTarget(
        target,
        [target](UIControl&) {
            if (auto controller = target.lock()) {
                controller->closeAction();
            }
        },
        UIControlEventTouchUpInside, "closeAction:");
}

void QVChooseResolutionCell::setupUI() {
    double width = UIScreen::mainScreen().bounds().size.width;
    contentView()->setBackgroundColor(UIColor::colorWithHexString("D5D5D5"));
    // The white area starts one point down, so a line of the grey content view shows at the top of
    // each row. It stands in for the table's own separators, which the sheet turns off.
    bgView = std::make_shared<UIView>(CGRectMake(0, 1, width, 43));
    bgView->setBackgroundColor(UIColor::colorWithHexString("FFFFFF"));
    contentView()->addSubview(bgView);
    titleLabel = std::make_shared<UILabel>(CGRectMake(0, 0, width, 44));
    titleLabel->setBackgroundColor(UIColor::clearColor());
    titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
    titleLabel->setFont(UIFont::systemFontOfSize(17));
    titleLabel->textAlignment = NSTextAlignment::Center;
    contentView()->addSubview(titleLabel);
}

std::shared_ptr<QVChooseResolutionView> QVChooseResolutionView::initWithDelegate(
    const std::shared_ptr<QVChooseResolutionDelegate>& delegate) {
    CGRect screen = UIScreen::mainScreen().bounds();
    double width = screen.size.width;
    double height = screen.size.height;
    auto sheet = std::make_shared<QVChooseResolutionView>(CGRectMake(0, 0, width, height));
    sheet->delegate = delegate;
    sheet->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));

    // The height of 300 is provisional; the frame is set again below once the height of the
    // content is known.
    sheet->tableView = std::make_shared<UITableView>(CGRectMake(0, height - 300, width, 300));
    sheet->tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(delegate));
    sheet->tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(delegate));
    sheet->tableView->setScrollEnabled(false);
    sheet->tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    sheet->addSubview(sheet->tableView);
    sheet->tableView->sizeToFit();

    sheet->headerView = QVChooseResolutionHeaderView::initWithDelegate(delegate);
    sheet->headerView->setFrame(CGRectMake(0, 0, width, kHeaderHeight));
    // The header gets its size before it is handed to the table and before the content height is
    // read, so that this height includes it.
    sheet->tableView->setTableHeaderView(sheet->headerView);

    sheet->tableView->numberOfSections();
    double content = sheet->tableView->contentSize().height;
    // The table is now exactly as tall as its content, which suits the disabled scrolling, and
    // starts at the bottom edge, out of sight.
    sheet->tableView->setFrame(CGRectMake(0, height, width, content));

    sheet->backgroundTap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<QVChooseResolutionDelegate> target = delegate;
    sheet->backgroundTap->addTarget(target, [target](UIGestureRecognizer&) {
        if (auto controller = target.lock()) {
            controller->onBgViewTap();
        }
    });
    // The recognizer covers the whole sheet, the table included, so its delegate gets the chance
    // to refuse touches that are meant for the rows.
    sheet->backgroundTap->delegate = std::static_pointer_cast<UIGestureRecognizerDelegate>(delegate);
    sheet->backgroundTap->cancelsTouchesInView = true;
    sheet->addGestureRecognizer(sheet->backgroundTap);
    return sheet;
}

// A positive distance moves the table up and a negative one down. On a screen 667 high with
// content of 221, passing 221 takes the top from 667 to 446, and passing -221 hides it again.
// Calls add up, so showing and hiding must use the same distance.
void QVChooseResolutionView::resizeView(double distance) {
    CGRect frame = tableView->frame();
    frame.origin.y -= distance;
    tableView->setFrame(frame);
}
