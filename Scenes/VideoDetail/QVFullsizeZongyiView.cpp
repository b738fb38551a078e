/*
 * Lists issues in a table whose rows come from sectionItemArray and whose section count comes from
 * titles. The host fills videosModel, titles, playingIndex and lastOpenPage, then calls
 * reloadSections, which rebuilds the sections. Header taps arrive in setSectionFolded and row taps
 * in didSelectRowAtIndexPath; both may end in a call to the weakly held delegate. The row and
 * header classes above the panel supply its dark looks.
 */
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"

#include "Scenes/VideoDetail/QVFoldableSections.h"
#include "Scenes/VideoDetail/QVZongyiSections.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVFullsizeZongyiCell> QVFullsizeZongyiCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVFullsizeZongyiCell>(reuseIdentifier);
    cell->setupUI();
    return cell;
}

QVFullsizeZongyiCell::QVFullsizeZongyiCell(const std::string& reuseIdentifier)
    : QVZongyiIssueCell(reuseIdentifier) {
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(15);
    titleHeight = 2 * boundingRectWithSize("北京", CGSizeMake(1000, 1000), attributes).size.height;
}

void QVFullsizeZongyiCell::setupUI() {
    setBackgroundColor(UIColor::clearColor());
    selectionStyle = UITableViewCellSelectionStyle::None;
    contentView()->setBackgroundColor(UIColor::clearColor());
    layoutParts(UIColor::whiteColor(), 10, titleHeight, UIColor::colorWithWhite(1, 0.1));
    setIsPlaying(false);
}

void QVFullsizeZongyiCell::updateContent() {
    showIssue(kPlayingIcon, UIColor::colorWithHexString("ff1e27"), UIColor::whiteColor(), false);
}

// The background is cleared after the base class has run, so this colour has the last word and a
// selected row shows no ground of its own.
void QVFullsizeZongyiCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    contentView()->setBackgroundColor(UIColor::clearColor());
}

// Also set after the base call. The red ground lasts only as long as the highlight, and the clear
// colour returns when it ends.
void QVFullsizeZongyiCell::setHighlighted(bool highlighted, bool animated) {
    UITableViewCell::setHighlighted(highlighted, animated);
    contentView()->setBackgroundColor(highlighted ? UIColor::colorWithHexString("c5242b")
                                                  : UIColor::clearColor());
}

std::shared_ptr<QVFullsizeZongyiHeaderView> QVFullsizeZongyiHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVFullsizeZongyiHeaderView>(reuseIdentifier);
    header->setupUI();
    return header;
}

QVFullsizeZongyiHeaderView::QVFullsizeZongyiHeaderView(const std::string& reuseIdentifier)
    : QVFoldableSectionHeader(reuseIdentifier, kFoldedIcon, kOpenIcon),
      seperatorView(std::make_shared<UIView>()) {}

void QVFullsizeZongyiHeaderView::setupUI() {
    buildDark(44, seperatorView);
}

// setupTableView calls self(), which needs a shared_ptr that already owns the view, so it cannot
// run in the constructor. A view constructed directly has no table until setupTableView is called.
std::shared_ptr<QVFullsizeZongyiView> QVFullsizeZongyiView::create(CGRect frame) {
    auto view = std::make_shared<QVFullsizeZongyiView>(frame);
    view->setupTableView();
    return view;
}

QVFullsizeZongyiView::QVFullsizeZongyiView(CGRect frame) : UIView(frame) {}

std::shared_ptr<QVFullsizeZongyiView> QVFullsizeZongyiView::self() {
    return std::static_pointer_cast<QVFullsizeZongyiView>(shared_from_this());
}

void QVFullsizeZongyiView::setupTableView() {
    auto me = self();
    setBackgroundColor(UIColor::colorWithWhite(0, 0.9));
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    tableView->setBackgroundColor(UIColor::clearColor());
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    // Automatic row heights need a non-zero estimate; the real height then comes from the
    // constraints inside each cell.
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->setDataSource(me);
    tableView->setDelegate(me);
    // The table has to be a subview before the constraints below tie it to this view.
    addSubview(tableView);
    mas_makeConstraints(tableView, [&](MASConstraintMaker& make) {
        make.left().equalTo(me);
        make.right().equalTo(me);
        make.top().equalTo(me);
        // A priority under the required 1000 lets the bottom edge give way when a stronger
        // constraint fixes the height.
        make.bottom().equalTo(me).priority(700);
    });
}

// Replaces the sections even while the panel is hidden, but leaves the table alone then, so call
// this again once the panel is shown. titles is not derived here and has to match videosModel
// already.
void QVFullsizeZongyiView::reloadSections() {
    sectionItemArray = foldable_sections::build<QVFullsizeZongyiData>(
        videosModel, zongyi_sections::kIssuesPerSection, lastOpenPage, playingIndex);
    if (!isHidden()) {
        zongyi_sections::reloadAndShowOpenSection(self());
    }
}

void QVFullsizeZongyiView::setSectionFolded(bool folded, long section) {
    // The lambda tells how many rows a section has when open: one for each issue it holds.
    auto fold =
        foldable_sections::apply(sectionItemArray, *tableView, *this, folded, section, [this](long s) {
            return static_cast<long>(foldable_sections::sectionAt(sectionItemArray, s)->items.size());
        });
    if (fold == foldable_sections::Fold::AskForPage) {
        if (auto receiver = delegate.lock()) {
            receiver->zongyiFullopenHeaderViewForSection(section);
        }
    }
}

long QVFullsizeZongyiView::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(titles.size());
}

// A folded section and a section that has a title but no item both answer 0, so only their header
// shows.
long QVFullsizeZongyiView::numberOfRowsInSection(UITableView&, long section) {
    auto* item = foldable_sections::sectionAt(sectionItemArray, section);
    return item && !item->folded ? static_cast<long>(item->items.size()) : 0;
}

std::optional<double> QVFullsizeZongyiView::heightForHeaderInSection(UITableView&, long) {
    return 44.0;
}

UIViewPtr QVFullsizeZongyiView::viewForHeaderInSection(UITableView& table, long section) {
    return foldable_sections::header<QVFullsizeZongyiHeaderView>(table, kHeaderIdentifier, section, titles,
                                                                 sectionItemArray, self(),
                                                                 &QVFullsizeZongyiView::setSectionFolded);
}

UITableViewCellPtr QVFullsizeZongyiView::cellForRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& indexPath) {
    return zongyi_sections::issueCell<QVFullsizeZongyiCell>(table, kCellIdentifier, indexPath,
                                                            sectionItemArray, playingIndex);
}

void QVFullsizeZongyiView::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    // When pick declines the tap, the host hears nothing. Otherwise it receives playingIndex plus
    // one, so index 0 goes out as 1.
    if (!zongyi_sections::pick<QVFullsizeZongyiCell>(*tableView, playingIndex, indexPath)) {
        return;
    }
    if (auto receiver = delegate.lock()) {
        receiver->zongyiFullEpisoChoose(playingIndex + 1);
    }
}
