#include "Scenes/Download/QVDownloadManagerViewController.h"

#include <algorithm>
#include <cstdlib>

#include "Scenes/Player/QVPlayerViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

namespace {

constexpr double kDownloadRowHeight = 60;
constexpr double kDownloadRefreshSeconds = 1;

// Episode order texts compared by the number they start with, then as text.
bool downloadOrderBefore(const QVDownloadItemPtr& a, const QVDownloadItemPtr& b) {
    long long left = std::atoll(a->order.c_str());
    long long right = std::atoll(b->order.c_str());
    return left != right ? left < right : a->order < b->order;
}

std::string downloadPercent(double progress) {
    return std::to_string(static_cast<int>(std::clamp(progress, 0.0, 100.0))) + "%";
}

}  // namespace

std::vector<QVDownloadManagerItem> QVDownloadManagerItem::albumsOf(
    const std::vector<QVDownloadItemPtr>& items) {
    std::vector<QVDownloadManagerItem> albums;
    for (const auto& item : items) {
        auto found = std::find_if(albums.begin(), albums.end(),
                                  [&](const QVDownloadManagerItem& album) { return album.aid == item->aid; });
        if (found == albums.end()) {
            QVDownloadManagerItem album;
            album.aid = item->aid;
            album.title = item->atitle.empty() ? item->vtitle : item->atitle;
            album.image = item->aimage.empty() ? item->vimage : item->aimage;
            albums.push_back(std::move(album));
            found = albums.end() - 1;
        }
        found->itemList.push_back(item);
        found->watchFlag = found->watchFlag || item->watchFlag;
        found->finishTime = std::max(found->finishTime, item->finishTime);
    }
    for (auto& album : albums) {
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
            return "下载中 " + downloadPercent(item.progress);
        case QVDownloadItemStatus::Paused:
            // What the engine already holds of it.
            return item.progress > 0 ? "已暂停 " + downloadPercent(item.progress) : "已暂停";
        case QVDownloadItemStatus::Finished:
            return "已完成";
        case QVDownloadItemStatus::Failured:
            return item.failure.empty() ? "下载失败" : "下载失败：" + item.failure;
    }
    return {};
}

void QVDownloadListPage::viewDidLoad() {
    // An opaque page: pushed over the side-menu container, a clear one would show the menu through it.
    view()->setBackgroundColor(UIColor::whiteColor());
    editButton_ = std::make_shared<UIButton>(CGRect{view()->bounds().size.width - 70, 64, 60, 30});
    editButton_->setTitle("编辑", UIControlStateNormal);
    editButton_->setTitleColor(UIColor::colorWithHexString(kDownloadPageInk), UIControlStateNormal);
    std::weak_ptr<UIViewController> weak = shared_from_this();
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
    view()->addSubview(editButton_);
    reloadRows();
}

void QVDownloadListPage::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    reloadRows();
    if (refresh_) {
        return;
    }
    std::weak_ptr<UIViewController> weak = shared_from_this();
    refresh_ = RunLoop::main().scheduleTimer(kDownloadRefreshSeconds, true, [weak](Timer& timer) {
        auto self = std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock());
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
        refresh_->invalidate();
        refresh_.reset();
    }
}

void QVDownloadListPage::reloadRows() {
    newRows_.clear();
    newRowsIdentity_ = editing ? "editing" : "";
    buildRows(104);
    if (newRowsIdentity_ == rowsIdentity_ && newRows_.size() == rows_.size()) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto shown = std::dynamic_pointer_cast<UILabel>(rows_[i]);
            auto fresh = std::dynamic_pointer_cast<UILabel>(newRows_[i]);
            if (shown && fresh && shown->text() != fresh->text()) {
                shown->setText(fresh->text());
            }
        }
        newRows_.clear();
        return;
    }
    for (const auto& row : rows_) {
        row->removeFromSuperview();
    }
    rows_ = std::move(newRows_);
    newRows_.clear();
    rowsIdentity_ = newRowsIdentity_;
    for (const auto& row : rows_) {
        view()->addSubview(row);
    }
}

std::shared_ptr<UIButton> QVDownloadListPage::addRowButton(const std::string& title,
                                                           const std::string& identity, double x, double y,
                                                           double width, std::function<void()> action) {
    auto button = std::make_shared<UIButton>(CGRect{x, y, width, 30});
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString(kDownloadPageInk), UIControlStateNormal);
    std::weak_ptr<UIViewController> weak = shared_from_this();
    button->addTarget(
        weak,
        [action = std::move(action)](UIControl&) {
            // The rows are rebuilt under the action: run it after this touch has been handled.
            RunLoop::main().post(action);
        },
        UIControlEventTouchUpInside, title);
    newRows_.push_back(button);
    newRowsIdentity_ += "|" + title + ":" + identity;
    return button;
}

void QVDownloadListPage::addRowLabel(const std::string& text, double x, double y, double width) {
    auto label = std::make_shared<UILabel>(CGRect{x, y, width, 30});
    label->setText(text);
    newRows_.push_back(label);
    newRowsIdentity_ += "|label";
}

void QVDownloadManagerViewController::viewDidLoad() {
    if (title().empty()) {
        setTitle("我的缓存");
    }
    QVDownloadListPage::viewDidLoad();
}

void QVDownloadManagerViewController::buildRows(double top) {
    auto albums = QVDownloadManagerItem::albumsOf(QVDownloadController::shared().allItems);
    if (albums.empty()) {
        addRowLabel("暂无缓存视频", 10, top, 300);
        return;
    }
    std::weak_ptr<UIViewController> weak = shared_from_this();
    double y = top;
    for (const auto& album : albums) {
        std::string aid = album.aid;
        addRowButton(album.title.empty() ? aid : album.title, aid, 10, y, 240, [weak, aid] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            auto page = std::make_shared<QVDownloadAlbumViewController>();
            page->aid = aid;
            self->showViewController(page);
        });
        std::size_t finished = 0;
        std::string running;
        for (const auto& item : album.itemList) {
            finished += item->status == QVDownloadItemStatus::Finished;
            if (item->status == QVDownloadItemStatus::Downloading) {
                running = " · " + statusText(*item);
            }
        }
        addRowLabel(
            std::to_string(album.itemList.size()) + "个视频 · 已完成" + std::to_string(finished) + running,
            10, y + 28, 300);
        if (editing) {
            addRowButton("删除", aid, view()->bounds().size.width - 70, y, 60, [weak, aid] {
                auto& queue = QVDownloadController::shared();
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
            });
        }
        y += kDownloadRowHeight;
    }
}

void QVDownloadAlbumViewController::buildRows(double top) {
    std::vector<QVDownloadItemPtr> episodes;
    for (const auto& album : QVDownloadManagerItem::albumsOf(QVDownloadController::shared().allItems)) {
        if (album.aid == aid) {
            episodes = album.itemList;
            setTitle(album.title);
        }
    }
    std::weak_ptr<UIViewController> weak = shared_from_this();
    double y = top;
    for (const auto& item : episodes) {
        std::string name = item->vtitle.empty() ? "第" + item->order + "集" : item->vtitle;
        addRowLabel(name, 10, y, 200);
        addRowLabel(statusText(*item), 10, y + 28, 300);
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
            default:
                action = "暂停";
        }
        addRowButton(
            action, item->key + "/" + item->vid, view()->bounds().size.width - 140, y, 60,
            [weak, episode, action] {
                auto item = episode.lock();
                if (!item) {
                    return;
                }
                auto& queue = QVDownloadController::shared();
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
            });
        if (editing) {
            addRowButton("删除", item->key + "/" + item->vid, view()->bounds().size.width - 70, y, 60,
                         [weak, episode] {
                             if (auto item = episode.lock()) {
                                 QVDownloadController::shared().deleteItem(item);
                             }
                             if (auto self = std::dynamic_pointer_cast<QVDownloadListPage>(weak.lock())) {
                                 self->reloadRows();
                             }
                         });
        }
        y += kDownloadRowHeight;
    }
}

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
            if (episode->status == QVDownloadItemStatus::Finished) {
                data.downloadLocal.push_back(episode);
            }
        }
    }
    auto player = std::make_shared<QVPlayerViewController>();
    player->parameterData = data;
    showViewController(player);
}
