#pragma once
// The download pages: the manager page lists the downloaded albums, the album page their episodes, each
// with its status and progress. Both follow the download queue while on screen; in edit mode every row
// offers to delete what it shows, and an episode's button pauses, resumes or plays it.

#include <memory>
#include <string>
#include <vector>

#include "Scenes/Download/QVDownloadController.h"
#include "platform/uikit/UIViewController.h"

class Timer;
class UIButton;
class UIView;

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

// What the two pages share: the edit button, the rows read again from the queue every second while shown.
// Rows whose buttons stay the same keep their views and only change their texts, so a finger on a button
// is not lost to the refresh.
class QVDownloadListPage : public UIViewController {
  public:
    bool editing = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Builds the rows again from the queue as it is now.
    void reloadRows();

    // The status of an episode as its row shows it ("下载中 45%", "下载失败：...").
    static std::string statusText(const QVDownloadItem& item);

  protected:
    virtual void buildRows(double top) = 0;
    // `identity` names what the button acts on; a button of another identity makes the rows new.
    std::shared_ptr<UIButton> addRowButton(const std::string& title, const std::string& identity, double x,
                                           double y, double width, std::function<void()> action);
    void addRowLabel(const std::string& text, double x, double y, double width);

  private:
    std::shared_ptr<UIButton> editButton_;
    std::vector<std::shared_ptr<UIView>> rows_;
    std::string rowsIdentity_;
    std::vector<std::shared_ptr<UIView>> newRows_;
    std::string newRowsIdentity_;
    std::shared_ptr<Timer> refresh_;
};

class QVDownloadManagerViewController : public QVDownloadListPage {
  public:
    std::string className() const override { return "QVDownloadManagerViewController"; }

    // Opened from the side menu (true) rather than from a page that just queued a download.
    bool isFirst = true;

    void viewDidLoad() override;

  protected:
    void buildRows(double top) override;
};

// The episodes of one album.
class QVDownloadAlbumViewController : public QVDownloadListPage {
  public:
    std::string className() const override { return "QVDownloadAlbumViewController"; }
    std::string aid;

  protected:
    void buildRows(double top) override;

  private:
    void play(const QVDownloadItemPtr& item);
};
