#pragma once
// The side menu of channels: a collection view with the user header and the entries of the channel list
// (the stored copy of the last accepted reply, else the packaged "menu.json"). It keeps the selected
// entry across new lists, badges entries whose version was not seen yet, and reports every choice to its
// owner as an integer: the entry's index, 100 for the settings button, 101 for the header.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIViewController.h"

struct QVRootMenuItem;
class QVRootMenuRequest;
class UIImageView;
class UserSettingView;

// What the menu reads of an entry.
class MenuItem {
  public:
    virtual ~MenuItem() = default;
    virtual std::string itemTitle() const = 0;
    virtual std::string itemIcon() const = 0;
    virtual std::string itemSelectedIcon() const = 0;
    virtual bool itemIsSquare() const = 0;
    virtual bool itemIsLine() const = 0;
    virtual std::int64_t itemSuggestVersion() const = 0;
};

// A channel-list entry as a menu entry.
class QVRootMenuEntry : public MenuItem {
  public:
    explicit QVRootMenuEntry(std::shared_ptr<QVRootMenuItem> item) : item(std::move(item)) {}
    std::shared_ptr<QVRootMenuItem> item;

    std::string itemTitle() const override;
    std::string itemIcon() const override;
    std::string itemSelectedIcon() const override;
    bool itemIsSquare() const override;
    bool itemIsLine() const override;
    std::int64_t itemSuggestVersion() const override;
};

class QVMenuViewController : public UIViewController,
                             public UICollectionViewDataSource,
                             public UICollectionViewDelegate {
  public:
    static constexpr const char* MenuItemSuggestVersionKey = "MenuItemSuggestVersion";
    static constexpr const char* squareCellIdentifier = "squarecell";
    static constexpr const char* rectangleCellIdentifier = "rectanglecell";
    static constexpr const char* lineCellIdentifier = "lineCell";
    static constexpr const char* headerIdentifier = "headerIdentifier";
    static constexpr const char* loginTipString = "点击登录";
    static constexpr const char* kPackagedMenuName = "menu";
    static constexpr long settingIndex = 100;
    static constexpr long userCenterIndex = 101;
    static constexpr long kBadgeTag = 501;

    // Loads the entries at once, so the owner can build the first page before the view loads.
    static std::shared_ptr<QVMenuViewController> create();
    ~QVMenuViewController() override;
    std::string className() const override { return "QVMenuViewController"; }

    std::shared_ptr<UICollectionView> menuView;
    // The top of the header picture, kept under the status bar while the menu is scrolled up: the time
    // stays dark over light, never over the dark items.
    std::shared_ptr<UIImageView> statusGround;
    std::optional<std::vector<std::shared_ptr<MenuItem>>> menuItems() const { return menuItems_; }
    // Runs the default selection.
    void setMenuItems(std::optional<std::vector<std::shared_ptr<MenuItem>>> items);
    std::function<void(long index)> selectedDidChangedBlock;
    long currentItemIndex = 0;
    std::shared_ptr<QVRootMenuRequest> menuRequest;
    std::shared_ptr<UserSettingView> headerView;

    void loadMenuItems();
    long indexForContentType(QVRootMenuItemContentType type) const;
    std::shared_ptr<QVRootMenuItem> getOldMenuItem() const;
    // The channel-list entry at an index, or none.
    std::shared_ptr<QVRootMenuItem> rootMenuItemAt(long index) const;
    void setUserInfo(const std::optional<std::string>& name,
                     const std::optional<std::string>& headerImageUrl);
    void userDidLogin();
    void userDidLogout();
    void settingClicked();
    void tapUserSettingView();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfItemsInSection(UICollectionView& collectionView, long section) override;
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                   const NSIndexPath& indexPath) override;
    UICollectionReusableViewPtr viewForSupplementaryElementOfKind(UICollectionView& collectionView,
                                                                  const std::string& kind,
                                                                  const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

  private:
    QVMenuViewController() = default;
    void defaultSelection();
    void showLoggedOutHeader();

    std::optional<std::vector<std::shared_ptr<MenuItem>>> menuItems_;
    std::mutex queue_;
    NotificationCenter::Token loginToken_ = 0;
    NotificationCenter::Token logoutToken_ = 0;
};
