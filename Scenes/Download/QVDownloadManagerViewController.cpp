/*
 * Shows the download queue as rows, first one row per album, then one row per episode of the album
 * that was tapped. Both pages share a base that rebuilds plain row descriptions from the queue
 * every second while the page is visible, and asks the concrete page for them through buildRows.
 * When the rows and their buttons are the same as before, the existing views are refilled;
 * otherwise they are all made anew. Button actions go to the shared queue and then reload the
 * rows, so the queue remains the one source of state. Playing a finished episode hands the player
 * the album's finished copies.
 */
#include "Scenes/Download/QVDownloadManagerViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "App/View/QVTableView.h"
#include "App/View/UIButton+QV.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScrollView.h"
#include "stream/QVResolution.h"

namespace {

// The page lies under the status and navigation bars.
constexpr double kDownloadListTop = QVTableView::kTopBarsHeight;
// Also the longest a change in the queue normally waits before a visible page shows it.
constexpr double kDownloadRefreshSeconds = 1;
constexpr double kRowGap = 6;
// The state and bar of a running download.
constexpr const char* kDownloadRunningInk = "ff6600";
constexpr const char* kDeleteIcon = "15-6 下载列表单独删除icon";
constexpr const char* kDeletePressedIcon = "15-6 下载列表单独删除点击icon";

// Episode order texts compared by the number they start with, then as text.
bool downloadOrderBefore(const QVDownloadItemPtr& a, const QVDownloadItemPtr& b) {
    // Comparing numbers puts "9" before "10", which plain text order would not. A text without a
    // leading number counts as 0 and comes first; "01" and "1" are equal as numbers and fall back
    // to text order.
    long long left = std::atoll(a->order.c_str());
    long long right = std::atoll(b->order.c_str());
    return left != right ? left < right : a->order < b->order;
}

std::string downloadPercent(double progress) {
    // The cast cuts the fraction off, so 99.9 reads "99%" and "100%" appears only at a full 100.
    // Clamping keeps an out-of-range report from showing as a negative or larger figure.
    return std::to_string(static_cast<int>(std::clamp(progress, 0.0, 100.0))) + "%";
}

std::string downloadSize(std::uint64_t bytes) {
    char text[32];
    double size = static_cast<double>(bytes);
    // Units step by 1024: 1572864 bytes read "1.5MB". Below one megabyte the text is at least
    // "1KB", so a tiny file does not read as zero; callers leave out a size of 0 themselves.
    if (size < 1024.0 * 1024) {
        std::snprintf(text, sizeof text, "%.0fKB", std::max(1.0, size / 1024));
    } else if (size < 1024.0 * 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1fMB", size / (1024 * 1024));
    } else {
        std::snprintf(text, sizeof text, "%.2fGB", size / (1024 * 1024 * 1024));
    }
    return text;
}

UILabelPtr rowLabel(double size, const char* ink) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::colorWithHexString(ink));
    // Labels take no touches, so a finger on the text reaches the tap surface beneath it.
    label->setUserInteractionEnabled(false);
    return label;
}

}  // namespace

// Groups items by album id, with albums in the order in which their first item appears. The result
// is a fresh copy that shares the item pointers, so it may be walked while the queue's own list
// changes.
std::vector<QVDownloadManagerItem> QVDownloadManagerItem::albumsOf(
    const std::vector<QVDownloadItemPtr>& items) {
    std::vector<QVDownloadManagerItem> albums;
    for (const auto& item : items) {
        auto found = std::find_if(albums.begin(), albums.end(),
                                  [&](const QVDownloadManagerItem& album) { return album.aid == item->aid; });
        if (found == albums.end()) {
            QVDownloadManagerItem album;
            album.aid = item->aid;
            // The first item met names the album and gives its picture; the episode's own title or
            // image stands in when the album's is empty. Later items do not change them.
            album.title = item->atitle.empty() ? item->vtitle : item->atitle;
            album.image = item->aimage.empty() ? item->vimage : item->aimage;
            albums.push_back(std::move(album));
            // Adding to the vector may move its elements and invalidate the iterator, so it is
            // taken again from the end.
            found = albums.end() - 1;
        }
        found->itemList.push_back(item);
        // The album counts as watched once one of its episodes is, and its finish time is the
        // latest among them.
        found->watchFlag = found->watchFlag || item->watchFlag;
        found->finishTime = std::max(found->finishTime, item->finishTime);
    }
    for (auto& album : albums) {
        // The sort is stable, so episodes with the same order text stay in queue order and rows do
        // not swap places between refreshes.
        std::stable_sort(album.itemList.begin(), album.itemList.end(), downloadOrderBefore);
    }
    return albums;
}

std::string QVDownloadListPage::statusText(const QVDownloadItem& item) {
    switch (item.status) {
        case QVDownloadItemStatus::Unstart:
            return "等待中";
        case QVDownloadItemStatus::Prepare:
            return "准备中";
        case QVDownloadItemStatus::Downloading:
            return "下载中";
        case QVDownloadItemStatus::Paused:
            return "已暂停";
        case QVDownloadItemStatus::Finished:
            return "已完成";
        case QVDownloadItemStatus::Failured:
            return item.failure.empty() ? "下载失败" : "下载失败：" + item.failure;
    }
    // Reached only with a status value outside the cases above; the row then shows an empty state.
    return {};
}

std::string QVDownloadListPage::amountText(const QVDownloadItem& item) {
    // A finished item shows its size alone. Before that, 314572800 bytes at 45.7 percent read
    // "300.0MB · 45%", and just the percentage is shown while the size is still 0.
    if (item.status == QVDownloadItemStatus::Finished) {
        return item.totalBytes > 0 ? downloadSize(item.totalBytes) : std::string();
    }
    std::string percent = downloadPercent(item.progress);
    return item.totalBytes > 0 ? downloadSize(item.totalBytes) + " · " + percent : percent;
}

QVDownloadRow QVDownloadListPage::progressRow(const QVDownloadItem& item) {
    QVDownloadRow row;
    row.status = item.status;
    row.state = statusText(item);
    // A finished copy needs no bar; a failed one gives the room to why it failed.
    if (item.status != QVDownloadItemStatus::Failured) {
        row.amount = amountText(item);
    }
    if (item.status != QVDownloadItemStatus::Finished && item.status != QVDownloadItemStatus::Failured) {
        // Percent becomes the fraction the bar wants, 45.7 turning into 0.457. For finished and
        // failed items the value stays unset, which makes show() hide the bar.
        row.progress = std::clamp(item.progress, 0.0, 100.0) / 100;
    }
    return row;
}

std::shared_ptr<QVDownloadRowView> QVDownloadRowView::create(CGRect frame) {
    auto row = std::make_shared<QVDownloadRowView>(frame);
    row->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    row->setBackgroundColor(UIColor::whiteColor());
    row->tapButton = std::make_shared<UIButton>();
    row->tapButton->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("ebebeb"), {1, 1}),
                                       UIControlStateHighlighted);
    // The tap surface starts out inert; makeRowView enables it for rows that have something to
    // open.
    row->tapButton->setUserInteractionEnabled(false);
    row->addSubview(row->tapButton);
    // What the row shows lies on its tap surface: a finger on a text lands on the row.
    const auto& surface = row->tapButton;
    row->posterView = std::make_shared<UIImageView>();
    row->posterView->setBackgroundColor(UIColor::colorWithHexString("cccccc"));
    row->posterView->contentMode = UIViewContentMode::ScaleAspectFill;
    row->posterView->setClipsToBounds(true);
    row->posterView->setUserInteractionEnabled(false);
    surface->addSubview(row->posterView);
    row->titleLabel = rowLabel(15, "333333");
    row->detailLabel = rowLabel(12, "999999");
    row->stateLabel = rowLabel(12, "999999");
    // A failure's reason may be long: it ends in an ellipsis where it must.
    row->stateLabel->lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    row->amountLabel = rowLabel(12, "999999");
    row->amountLabel->textAlignment = NSTextAlignment::Right;
    for (const auto& label : {row->titleLabel, row->detailLabel, row->stateLabel, row->amountLabel}) {
        surface->addSubview(label);
    }
    row->progressView = std::make_shared<UIProgressView>();
    row->progressView->trackTintColor = UIColor::colorWithHexString("e5e5e5");
    row->progressView->setUserInteractionEnabled(false);
    surface->addSubview(row->progressView);
    auto separator = std::make_shared<UIView>(CGRect{10, kHeight - 0.5, frame.size.width - 10, 0.5});
    separator->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    separator->setBackgroundColor(UIColor::colorWithHexString("e5e5e5"));
    separator->setUserInteractionEnabled(false);
    surface->addSubview(separator);
    return row;
}

// Refills an existing row and is also the last step of making one. It leaves the buttons alone: a
// change in them makes reloadRows build a new row.
void QVDownloadRowView::show(const QVDownloadRow& row) {
    titleLabel->setText(row.title);
    detailLabel->setText(row.detail);
    stateLabel->setText(row.state);
    const char* ink = "999999";
    if (row.status == QVDownloadItemStatus::Downloading) {
        ink = kDownloadRunningInk;
    } else if (row.status == QVDownloadItemStatus::Failured) {
        ink = "C5242B";
    }
    stateLabel->setTextColor(UIColor::colorWithHexString(ink));
    // Only a running download's bar is lit; a stopped one keeps its part in grey.
    progressView->progressTintColor = UIColor::colorWithHexString(
        row.status == QVDownloadItemStatus::Downloading ? kDownloadRunningInk : "bbbbbb");
    progressView->setNeedsDisplay();
    amountLabel->setText(row.amount);
    progressView->setHidden(!row.progress);
    progressView->setProgress(row.progress.value_or(0));
    // Rows are refilled every second, so the poster is requested only when its address changed or
    // no image is there yet.
    if (row.poster != poster_ || !posterView->image()) {
        poster_ = row.poster;
        WebImageLoader::sharedLoader()->setImageWithURL(posterView, poster_, imageWithName("default_small"));
    }
    // The amount's width decides how much room the state text has, so new texts need a new layout.
    setNeedsLayout();
}

// Places everything from the right edge inwards: first the buttons, then the texts and bar in what
// remains between the poster and the buttons.
void QVDownloadRowView::layoutSubviews() {
    UIView::layoutSubviews();
    double width = bounds().size.width;
    tapButton->setFrame(bounds());
    posterView->setFrame({10, (kHeight - kPosterHeight) / 2, kPosterWidth, kPosterHeight});
    double right = width - 10;
    double buttonsWidth = 0;
    for (const auto& button : buttons) {
        buttonsWidth += button->frame().size.width + kRowGap;
    }
    // Each button was counted with a gap, one more than lies between them, so one is given back.
    // At width 320 a single 52-point button makes 58, starts at 258 and ends at the margin, 310;
    // the texts then stop at 252, a gap before it.
    double x = right - buttonsWidth + kRowGap;
    for (const auto& button : buttons) {
        CGRect frame = button->frame();
        button->setFrame({x, (kHeight - frame.size.height) / 2, frame.size.width, frame.size.height});
        x += frame.size.width + kRowGap;
    }
    if (!buttons.empty()) {
        right -= buttonsWidth;
    }
    double left = 10 + kPosterWidth + 10;
    double textWidth = std::max(0.0, right - left);
    double poster = (kHeight - kPosterHeight) / 2;
    double top = 10;
    titleLabel->setFrame({left, top, textWidth, 20});
    detailLabel->setFrame({left, top + 21, textWidth, 16});
    // The fraction and size keep their room; the state gives way to them.
    double amountWidth = amountLabel->text().empty()
                             ? 0
                             : std::min(textWidth, std::ceil(amountLabel->intrinsicContentSize().width));
    amountLabel->setFrame({left + textWidth - amountWidth, top + 37, amountWidth, 16});
    // The gap is taken off only when there is an amount. With 150 points of room and an amount of
    // 60, the state gets 84; a failed row has no amount and uses the full width for its reason.
    double stateWidth = std::max(0.0, textWidth - amountWidth - (amountWidth > 0 ? kRowGap : 0));
    stateLabel->setFrame({left, top + 37, stateWidth, 16});
    // The bar runs along the poster's lower edge.
    progressView->setFrame(
        {left, poster + kPosterHeight - UIProgressView::kHeight, textWidth, UIProgressView::kHeight});
}

void QVDownloadListPage::viewDidLoad() {
    // An opaque page: pushed over the side-menu container, a clear one would show the menu through it.
    view()->setBackgroundColor(UIColor::whiteColor());
    CGSize size = view()->bounds().size;
    editButton_ = navigationEditBtn();
    editButton_->setTitle("编辑", UIControlStateNormal);
    std::weak_ptr<UIViewController> weak = shared_from_this();
    // This action runs directly, unlike those of the rows, since a reload does not remove the edit
    // button itself.
    editButton_->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock())) {
                self->editing = !self->editing;
                self->editButton_->setTitle(self->editing ? "完成" : "编辑", UIControlStateNormal);
                self->reloadRows();
            }
        },
        UIControlEventTouchUpInside, "edit");
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    // A fixed space of negative width pulls the edit button closer to the edge of the bar.
    space->width = -14;
    navigationItem()->rightBarButtonItems = {space, UIBarButtonItem::withCustomView(editButton_)};
    list_ = std::make_shared<UIScrollView>(
        CGRect{0, kDownloadListTop, size.width, std::max(0.0, size.height - kDownloadListTop)});
    list_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view()->addSubview(list_);
    emptyLabel_ = std::make_shared<UILabel>(CGRect{10, 0, size.width - 20, 30});
    emptyLabel_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    emptyLabel_->setTextColor(UIColor::colorWithHexString("999999"));
    emptyLabel_->setHidden(true);
    list_->addSubview(emptyLabel_);
    // Comes last, because building rows needs both the list and the empty label.
    reloadRows();
}

void QVDownloadListPage::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Dark status bar text on the light bar, also back from a play page that turned it light.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    reloadRows();
    // A timer still running is kept; starting another would reload the rows twice a second.
    if (refresh_) {
        return;
    }
    std::weak_ptr<UIViewController> weak = shared_from_this();
    refresh_ = RunLoop::main().scheduleTimer(kDownloadRefreshSeconds, true, [weak](Timer& timer) {
        auto self = std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock());
        // The timer holds the page weakly and stops itself if the page has gone without
        // disappearing first.
        if (!self) {
            timer.invalidate();
            return;
        }
        self->reloadRows();
    });
}

void QVDownloadListPage::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (refresh_) {
        // A covered page stops refreshing. Dropping the pointer as well lets the next
        // viewWillAppear start a new timer.
        refresh_->invalidate();
        refresh_.reset();
    }
}

void QVDownloadListPage::reloadRows() {
    auto rows = buildRows();
    // The identity is a text of what cannot simply be refilled: the editing mode, what each row
    // opens, and each button's words and target. An album "a1" being edited gives "editing", a new
    // line, then "a1|删除:a1". Titles, progress and sizes are left out because show() updates them.
    std::string identity = editing ? "editing" : "";
    for (const auto& row : rows) {
        identity += "\n" + row.tapIdentity;
        for (const auto& button : row.buttons) {
            identity += "|" + button.title + button.label + ":" + button.identity;
        }
    }
    // Same rows and same buttons: refilling the views keeps the button under a finger in place, so
    // the refresh does not break off a touch. When an episode goes from running to paused its
    // button's words change, the test fails and the rows are rebuilt with the new action.
    if (identity == rowsIdentity_ && rows.size() == rowViews_.size()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rowViews_[i]->show(rows[i]);
        }
        return;
    }
    for (const auto& view : rowViews_) {
        view->removeFromSuperview();
    }
    rowViews_.clear();
    rowsIdentity_ = identity;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowViews_.push_back(makeRowView(rows[i], static_cast<double>(i) * QVDownloadRowView::kHeight));
        list_->addSubview(rowViews_.back());
    }
    emptyLabel_->setText(emptyText());
    emptyLabel_->setHidden(!rows.empty() || emptyText().empty());
    // The list scrolls over the full height of the rows, each of which has the same fixed height.
    list_->setContentSize(
        {list_->bounds().size.width, static_cast<double>(rows.size()) * QVDownloadRowView::kHeight});
}

// Turns a row description into a view placed at the given height in the list.
std::shared_ptr<QVDownloadRowView> QVDownloadListPage::makeRowView(const QVDownloadRow& row, double y) {
    auto view = QVDownloadRowView::create({0, y, list_->bounds().size.width, QVDownloadRowView::kHeight});
    std::weak_ptr<UIViewController> weak = shared_from_this();
    // The rows are rebuilt under the actions: each runs after the touch that made it has been handled.
    auto later = [](std::function<void()> action) {
        return [action = std::move(action)](UIControl&) { RunLoop::main().post(action); };
    };
    // Rows without a tap action, such as the album page's episodes, keep an inert surface and
    // respond only through their buttons.
    if (row.tap) {
        view->tapButton->setUserInteractionEnabled(true);
        view->tapButton->accessibilityLabel = row.title;
        view->tapButton->addTarget(weak, later(row.tap), UIControlEventTouchUpInside, "open");
    }
    for (const auto& spec : row.buttons) {
        std::shared_ptr<UIButton> button;
        // A spec without an image becomes a bordered text button; one with an image becomes a
        // larger icon button, whose words go into the accessibility label as nothing is written on
        // it.
        if (spec.image.empty()) {
            button = std::make_shared<UIButton>(CGRect{0, 0, 52, 28});
            button->setTitle(spec.title, UIControlStateNormal);
            button->setTitleColor(UIColor::colorWithHexString(kDownloadPageInk), UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
            button->layer()->borderWidth = 0.5;
            button->layer()->borderColor = UIColor::colorWithHexString("bbbbbb");
            button->layer()->cornerRadius = 4;
        } else {
            button = std::make_shared<UIButton>(CGRect{0, 0, 44, 44});
            button->setImage(imageWithName(spec.image), UIControlStateNormal);
            button->setImage(imageWithName(spec.pressedImage), UIControlStateHighlighted);
            button->accessibilityLabel = spec.label;
        }
        button->addTarget(weak, later(spec.action), UIControlEventTouchUpInside,
                          spec.title.empty() ? spec.label : spec.title);
        // The list is what layoutSubviews places and leaves room for. The button is added to the
        // row itself, above the tap surface, so pressing it does not also open the row.
        view->buttons.push_back(button);
        view->addSubview(button);
    }
    view->show(row);
    return view;
}

void QVDownloadManagerViewController::viewDidLoad() {
    // A title given before the page loads is kept.
    if (title().empty()) {
        setTitle("我的缓存");
    }
    QVDownloadListPage::viewDidLoad();
}

std::vector<QVDownloadRow> QVDownloadManagerViewController::buildRows() {
    std::vector<QVDownloadRow> rows;
    std::weak_ptr<UIViewController> weak = shared_from_this();
    for (const auto& album : QVDownloadManagerItem::albumsOf(QVDownloadController::shared().allItems)) {
        std::size_t finished = 0;
        std::uint64_t bytes = 0;
        // The album shows its running episode, else the first one not yet done.
        QVDownloadItemPtr running;
        QVDownloadItemPtr undone;
        for (const auto& item : album.itemList) {
            finished += item->status == QVDownloadItemStatus::Finished;
            bytes += item->totalBytes;
            // The first running episode leads. Without one, the first unfinished episode does, be
            // it waiting, paused or failed, so a failure shows up on the album's row when nothing
            // is running.
            if (item->status == QVDownloadItemStatus::Downloading && !running) {
                running = item;
            } else if (item->status != QVDownloadItemStatus::Finished && !undone) {
                undone = item;
            }
        }
        QVDownloadItemPtr leading = running ? running : undone;
        QVDownloadRow row;
        if (leading) {
            row = progressRow(*leading);
        } else {
            // No leading episode means that all are finished, so the row shows the album's total
            // size. While one is leading, the size and percentage are that episode's, not the
            // album's.
            row.status = QVDownloadItemStatus::Finished;
            row.state = "已完成";
            row.amount = bytes > 0 ? downloadSize(bytes) : std::string();
        }
        // The actions outlive this loop, so they capture a copy of the id and not the album, which
        // is gone once the rows are built.
        std::string aid = album.aid;
        row.poster = album.image;
        row.title = album.title.empty() ? aid : album.title;
        row.detail = std::to_string(album.itemList.size()) + "个视频 · 已完成" + std::to_string(finished);
        row.tapIdentity = aid;
        row.tap = [weak, aid] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            auto page = std::make_shared<QVDownloadAlbumViewController>();
            page->aid = aid;
            self->showViewController(page);
        };
        if (editing) {
            row.buttons.push_back(
                {"", kDeleteIcon, kDeletePressedIcon, "删除", aid, [weak, aid] {
                     auto& queue = QVDownloadController::shared();
                     // The album is gathered again at the moment of the tap, so episodes queued
                     // since the row was built are deleted too. The loop walks a copy, which
                     // deleteItem cannot disturb.
                     for (const auto& item : QVDownloadManagerItem::albumsOf(queue.allItems)) {
                         if (item.aid == aid) {
                             for (const auto& episode : item.itemList) {
                                 queue.deleteItem(episode);
                             }
                         }
                     }
                     if (auto self = std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock())) {
                         self->reloadRows();
                     }
                 }});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Finds the album in the queue by id on each refresh. Once its last episode is deleted there is no
// match: the list becomes empty and the title stays as it was.
std::vector<QVDownloadRow> QVDownloadAlbumViewController::buildRows() {
    std::vector<QVDownloadItemPtr> episodes;
    for (const auto& album : QVDownloadManagerItem::albumsOf(QVDownloadController::shared().allItems)) {
        if (album.aid == aid) {
            episodes = album.itemList;
            setTitle(album.title);
        }
    }
    std::vector<QVDownloadRow> rows;
    std::weak_ptr<UIViewController> weak = shared_from_this();
    for (const auto& item : episodes) {
        QVDownloadRow row = progressRow(*item);
        row.poster = item->vimage.empty() ? item->aimage : item->vimage;
        row.title = item->vtitle.empty() ? "第" + item->order + "集" : item->vtitle;
        // The level actually downloaded, once known, takes precedence over the one asked for.
        auto level = item->downloadResolution ? item->downloadResolution : item->exspectResolution;
        row.detail = level ? qv_resolution::displayName(*level) : std::string();
        // The row does not keep a deleted item alive; an action that finds it gone does nothing.
        std::weak_ptr<QVDownloadItem> episode = item;
        std::string action;
        switch (item->status) {
            case QVDownloadItemStatus::Finished:
                action = "播放";
                break;
            case QVDownloadItemStatus::Paused:
                action = "继续";
                break;
            case QVDownloadItemStatus::Failured:
                action = "重试";
                break;
            // Waiting, preparing and running items can all be paused.
            default:
                action = "暂停";
        }
        // Names the item a button acts on, so that a different episode in the same place forces
        // new views.
        std::string identity = item->key + "/" + item->vid;
        if (editing) {
            // While editing, a row offers only to delete what it shows.
            row.buttons.push_back({"", kDeleteIcon, kDeletePressedIcon, "删除", identity, [weak, episode] {
                                       if (auto item = episode.lock()) {
                                           QVDownloadController::shared().deleteItem(item);
                                       }
                                       if (auto self =
                                               std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock())) {
                                           self->reloadRows();
                                       }
                                   }});
            rows.push_back(std::move(row));
            continue;
        }
        row.buttons.push_back(
            {action, "", "", "", identity, [weak, episode, action] {
                 auto item = episode.lock();
                 if (!item) {
                     return;
                 }
                 auto& queue = QVDownloadController::shared();
                 // The action is the one the button showed when it was built, not one derived from
                 // the item's status now, so the user gets what was written on it. Both "继续" and
                 // "重试" end in resumeItem.
                 if (action == "播放") {
                     if (auto self = std::dynamic_pointer_cast<QVDownloadAlbumViewController>(weak.lock())) {
                         self->play(item);
                     }
                 } else if (action == "暂停") {
                     queue.pauseItem(item);
                 } else {
                     queue.resumeItem(item);
                 }
                 if (auto self = std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock())) {
                     self->reloadRows();
                 }
             }});
        rows.push_back(std::move(row));
    }
    return rows;
}

// Opens the player on a stored copy, with the ids and titles taken from the item.
void QVDownloadAlbumViewController::play(const QVDownloadItemPtr& item) {
    QVDetailsParameterData data;
    data.isLocal = true;
    data.gaid = item->aid;
    data.gvid = item->vid;
    data.cid = item->cid;
    data.title = item->atitle;
    data.source = item->source;
    data.order = item->order;
    for (const auto& album : QVDownloadManagerItem::albumsOf(QVDownloadController::shared().allItems)) {
        if (album.aid != item->aid) {
            continue;
        }
        for (const auto& episode : album.itemList) {
            // The player receives every finished episode of the album, in episode order and
            // including the tapped one. Those still waiting, running, paused or failed are left
            // out.
            if (episode->status == QVDownloadItemStatus::Finished) {
                data.downloadLocal.push_back(episode);
            }
        }
    }
    auto player = std::make_shared<QVPlayerViewController>();
    player->parameterData = data;
    showViewController(player);
}
