/*
 * Builds a small menu from a triangle image and a table below it, with the layer itself serving as
 * the table's data source and delegate. The table asks for row count, height and cells, and the
 * answers come from menuItems, whose row index is the position in that list. Cells are styled once
 * when created and get their title and icon anew on each request.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerMoreLayer.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/MoviePlayer/QVMoreTableViewCell.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"

namespace {
constexpr double kMoreRowHeight = 45;
constexpr double kMoreCursorRightGap = 11;
constexpr const char* kMoreCellIdentifier = "cell";
}  // namespace

QVMoviePlayerMoreLayer::QVMoviePlayerMoreLayer()
    : menuItems{{{"title", "缓存"}, {"image", "3-2 全屏播放点击更多下载icon"}},
                {{"title", "收藏"}, {"image", "3-2 全屏播放点击更多收藏icon"}},
                {{"title", "分享"}, {"image", "3-2 全屏播放点击更多分享icon"}}} {}

// The sizes depend on each other: three rows of 45 take 135 of the 148 points, which leaves 13 for
// the triangle. As scrolling is off, a further row or a taller triangle needs a taller layerFrame,
// or the last row is cut off.
void QVMoviePlayerMoreLayer::setup() {
    CGRect frame = layerFrame();
    layerView->setFrame(frame);
    cursorImage = std::make_shared<UIImageView>(imageWithName("3-2 全屏播放点击更多弹窗右上小三角"));
    CGSize cursor = cursorImage->frame().size;
    // Places the triangle 11 points from the right edge: 12 points wide in a 139-point frame, it
    // starts at x = 116.
    cursorImage->setFrame(
        CGRectMake(frame.size.width - cursor.width - kMoreCursorRightGap, 0, cursor.width, cursor.height));
    addSubview(cursorImage);

    tableView = std::make_shared<UITableView>(
        CGRectMake(0, cursor.height, frame.size.width, frame.size.height - cursor.height));
    tableView->setScrollEnabled(false);
    tableView->layer()->cornerRadius = 5;
    // shared_from_this yields the base type, hence the cast. It also needs an owning shared_ptr,
    // so this wiring belongs in setup and cannot move to the constructor.
    auto self = std::dynamic_pointer_cast<QVMoviePlayerMoreLayer>(shared_from_this());
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    tableView->separatorColor = UIColor::colorWithHexString("#1e1e1f");
    // An empty footer keeps the table from drawing separators for empty rows below the last item.
    tableView->setTableFooterView(std::make_shared<UIView>(CGRectZero));
    tableView->setBackgroundColor(UIColor::colorWithWhite(0, 0.35));
    addSubview(tableView);
}

long QVMoviePlayerMoreLayer::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(menuItems.size());
}

std::optional<double> QVMoviePlayerMoreLayer::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kMoreRowHeight;
}

UITableViewCellPtr QVMoviePlayerMoreLayer::cellForRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVMoreTableViewCell>(
        table.dequeueReusableCellWithIdentifier(kMoreCellIdentifier));
    // The cast gives null both when no cell is waiting for reuse and when the cell has another
    // type; either way a new one is made.
    if (!cell) {
        cell = std::make_shared<QVMoreTableViewCell>(UITableViewCellStyle::Default, kMoreCellIdentifier);
        cell->separatorInset = UIEdgeInsets{0, 0, 0, 0};
        cell->setBackgroundColor(table.backgroundColor());
        auto selected = std::make_shared<UIView>(CGRectZero);
        selected->setBackgroundColor(tintColor());
        cell->setSelectedBackgroundView(selected);
    }
    const auto& item = menuItems.at(static_cast<std::size_t>(indexPath.row()));
    // A missing key gives an empty title or image name instead of failing, but a row outside
    // menuItems makes at() throw.
    auto title = item.find("title");
    cell->titleLabel->setText(title == item.end() ? std::string() : title->second);
    auto image = item.find("image");
    cell->setIcon(imageWithName(image == item.end() ? std::string() : image->second));
    return cell;
}

void QVMoviePlayerMoreLayer::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    // Clears the selection straight away, so the accent background fades out and the row can be
    // tapped again.
    table.deselectRowAtIndexPath(indexPath, true);
}
