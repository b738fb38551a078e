#pragma once
// The download pages: the manager page lists the downloaded albums, the album page their episodes, each
// row with its poster, title, state and progress. Both follow the download queue while on screen; in edit
// mode every row offers to delete what it shows, and an episode's button pauses, resumes or plays it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Download/QVDownloadController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

class Timer;
class UIButton;

// The ink of the download pages' texts and buttons, on their white ground.
inline constexpr const char* kDownloadPageInk = "444444";

// One album of the manager page: its downloads in episode order.
struct QVDownloadManagerItem {
    bool selected = false;
    std::vector<QVDownloadItemPtr> itemList;
    std::string image;
    std::string title;
    bool watchFlag = false;
    std::string aid;
    double finishTime = 0;

    // The queue's items grouped by album, albums in the order of their first item.
    static std::vector<QVDownloadManagerItem> albumsOf(const std::vector<QVDownloadItemPtr>& items);
};

// What one row of the download pages shows and what its buttons do; the page makes a row view of it, or
// brings the row view already shown up to date with it.
struct QVDownloadRow {
    struct Button {
        // A text button, or one drawn by `image` and named by `label` for the ones who cannot see it.
        std::string title;
        std::string image;
        std::string pressedImage;
        std::string label;
        // What the button acts on; a button of another identity makes the rows new.
        std::string identity;
        std::function<void()> action;
    };
    std::string poster;
    std::string title;
    std::string detail;
    QVDownloadItemStatus status = QVDownloadItemStatus::Unstart;
    std::string state;
    // The fraction done and the size, where known.
    std::string amount;
    // 0...1; none: the row shows no bar.
    std::optional<double> progress;
    std::vector<Button> buttons;
    // The tap on the row itself, with what it acts on; none when the row takes no tap.
    std::function<void()> tap;
    std::string tapIdentity;
};

class UIImageView;
class UILabel;
class UIProgressView;
class UIScrollView;

// One row of a download page, as wide as its list: the poster at the left, then the title, a line under
// it, the state in words with the fraction and size beside it, the progress bar, and the row's buttons at
// its right edge.
class QVDownloadRowView : public UIView {
  public:
    static constexpr double kHeight = 80;
    static constexpr double kPosterWidth = 100;
    static constexpr double kPosterHeight = 56;

    static std::shared_ptr<QVDownloadRowView> create(CGRect frame);
    using UIView::UIView;
    std::string className() const override { return "QVDownloadRowView"; }

    std::shared_ptr<UIButton> tapButton;
    std::shared_ptr<UIImageView> posterView;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UILabel> detailLabel;
    std::shared_ptr<UILabel> stateLabel;
    std::shared_ptr<UILabel> amountLabel;
    std::shared_ptr<UIProgressView> progressView;
    std::vector<std::shared_ptr<UIButton>> buttons;

    // Shows the row's texts, progress and poster; the buttons stay as they are.
    void show(const QVDownloadRow& row);
    void layoutSubviews() override;

  private:
    std::string poster_;
};

// What the two pages share: the edit button and the rows, read again from the queue every second while
// shown. Rows whose buttons stay the same keep their views and only change what they show, so a finger on
// a button is not lost to the refresh.
class QVDownloadListPage : public UIViewController {
  public:
    bool editing = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Builds the rows again from the queue as it is now.
    void reloadRows();
    // The row views shown, top to bottom.
    const std::vector<std::shared_ptr<QVDownloadRowView>>& rowViews() const { return rowViews_; }

    // The state of an episode in words ("下载中", "下载失败：...").
    static std::string statusText(const QVDownloadItem& item);
    // What of an episode is downloaded: "42%" and the size once the engine told it; the size alone when
    // finished.
    static std::string amountText(const QVDownloadItem& item);
    // The episode's row without buttons: its state, fraction, size and bar.
    static QVDownloadRow progressRow(const QVDownloadItem& item);

  protected:
    virtual std::vector<QVDownloadRow> buildRows() = 0;
    // Shown alone when there is no row.
    virtual std::string emptyText() const { return {}; }

  private:
    std::shared_ptr<QVDownloadRowView> makeRowView(const QVDownloadRow& row, double y);

    std::shared_ptr<UIButton> editButton_;
    std::shared_ptr<UIScrollView> list_;
    std::shared_ptr<UILabel> emptyLabel_;
    std::vector<std::shared_ptr<QVDownloadRowView>> rowViews_;
    std::string rowsIdentity_;
    std::shared_ptr<Timer> refresh_;
};

class QVDownloadManagerViewController : public QVDownloadListPage {
  public:
    std::string className() const override { return "QVDownloadManagerViewController"; }

    // Opened from the side menu (true) rather than from a page that just queued a download.
    bool isFirst = true;

    void viewDidLoad() override;

  protected:
    std::vector<QVDownloadRow> buildRows() override;
    std::string emptyText() const override { return "暂无缓存视频"; }
};

// The episodes of one album.
class QVDownloadAlbumViewController : public QVDownloadListPage {
  public:
    std::string className() const override { return "QVDownloadAlbumViewController"; }
    std::string aid;

  protected:
    std::vector<QVDownloadRow> buildRows() override;

  private:
    void play(const QVDownloadItemPtr& item);
};
