/*
 * Runs the side menu: maps menu text to entries, draws them in a collection view and reports
 * choices through selectedDidChangedBlock. create loads the stored or packaged menu ahead of the
 * view; viewDidLoad then starts the menu request and, when it succeeds, loads the text again and
 * redraws. currentItemIndex ties these steps together: loading carries it over to the new list,
 * cells are coloured by it and taps move it. The header view is set up once, kept, and refilled on
 * the login and logout notifications.
 */
#include "Scenes/SideBar/QVMenuViewController.h"

#include <algorithm>

#include "App/API/Models/QVRootMenuItem.h"
#include "App/API/Models/QVRootMenuResponse.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVLogger.h"
#include "App/API/QVMapper.h"
#include "App/API/QVRootMenuRequest.h"
#include "App/API/QVUserSession.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/SideBar/MenuItemCell.h"
#include "Scenes/SideBar/QVMenuLayout.h"
#include "Scenes/SideBar/UserSettingView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/vendor/UMeng.h"

namespace {

// Also shown for a logged-in user who has no picture address.
constexpr const char* kLoggedOutAvatar = "5-1 菜单头像区默认未登录";
// The status bar's band over the menu, in points.
constexpr double kStatusBarHeight = 20;

std::shared_ptr<QVUserinfoModel> menuStoredUser() {
    return QVUserSession::storedUser();
}

}  // namespace

// The item getters read straight through the wrapped pointer, so an entry has to be made with a
// non-null item.
std::string QVRootMenuEntry::itemTitle() const {
    return item->title;
}
std::string QVRootMenuEntry::itemIcon() const {
    return item->icon;
}
std::string QVRootMenuEntry::itemSelectedIcon() const {
    return item->iconSelect;
}
bool QVRootMenuEntry::itemIsSquare() const {
    return item->mini;
}
bool QVRootMenuEntry::itemIsLine() const {
    return item->contentType == QVRootMenuItemContentType::Line;
}
std::int64_t QVRootMenuEntry::itemSuggestVersion() const {
    return item->suggestVersion;
}

std::shared_ptr<QVMenuViewController> QVMenuViewController::create() {
    auto menu = std::shared_ptr<QVMenuViewController>(new QVMenuViewController());
    // Loading here rather than in loadView means the list and the default selection can be asked
    // for before the view exists.
    menu->loadMenuItems();
    return menu;
}

QVMenuViewController::~QVMenuViewController() {
    auto& center = NotificationCenter::defaultCenter();
    // A token of 0 stands for no registration, as when viewDidLoad has not run.
    if (loginToken_ != 0) {
        center.removeObserver(loginToken_);
    }
    if (logoutToken_ != 0) {
        center.removeObserver(logoutToken_);
    }
    if (menuRequest) {
        menuRequest->cancelRequest();
    }
}

void QVMenuViewController::setMenuItems(std::optional<std::vector<std::shared_ptr<MenuItem>>> items) {
    menuItems_ = std::move(items);
    // Runs after the list is replaced, because it searches the new one.
    defaultSelection();
}

void QVMenuViewController::defaultSelection() {
    std::lock_guard lock(queue_);
    // Index 0 counts as no choice yet, so a selection that is already elsewhere stays. Otherwise
    // the first Suggest entry with channel 0 is taken: if it sits third, the index becomes 2.
    // Without such an entry the index stays 0.
    if (currentItemIndex != 0 || !menuItems_) {
        return;
    }
    for (std::size_t i = 0; i < menuItems_->size(); ++i) {
        auto entry = std::dynamic_pointer_cast<QVRootMenuEntry>((*menuItems_)[i]);
        if (entry && entry->item->contentType == QVRootMenuItemContentType::Suggest &&
            entry->item->channelID == 0) {
            currentItemIndex = static_cast<long>(i);
            return;
        }
    }
}

void QVMenuViewController::loadMenuItems() {
    auto text = UserDefaults::standardUserDefaults()->stringForKey(QVRootMenuRequest::kStoreKey);
    if (!text) {
        // The packaged menu is read only when nothing is stored under the key. Text that is
        // present but cannot be mapped ends the load below and leaves the current entries and
        // selection as they were.
        if (auto path = Bundle::mainBundle()->pathForResource(kPackagedMenuName, "json")) {
            text = FileManager::defaultManager().contentsAtPath(*path);
        }
    }
    auto response = text ? QVMapper<QVRootMenuResponse>::fromJSONString(*text) : nullptr;
    if (!response) {
        QVLogger::error(
            [text]() -> std::optional<std::string> {
                // The text is captured by copy, so the message can be put together whenever the
                // logger calls the closure.
                return (text ? "Optional(\"" + *text + "\")" : std::string("nil")) +
                       " map to QVRootMenuResponse failured";
            },
            "loadMenuItems()", "Scenes/SideBar/QVMenuViewController", 254);
        return;
    }
    // Must happen before setMenuItems, since getOldMenuItem looks the index up in the list about
    // to be replaced. The chosen item is found again by content type and channel: if it was at 3
    // and the new menu has it at 5, the index becomes 5.
    if (currentItemIndex != 0) {
        if (auto old = getOldMenuItem()) {
            // An item that is gone from the new menu leaves 0 here, which lets defaultSelection
            // pick again.
            currentItemIndex = 0;
            for (std::size_t i = 0; i < response->menuItems.size(); ++i) {
                const auto& candidate = response->menuItems[i];
                if (candidate->contentType == old->contentType && candidate->channelID == old->channelID) {
                    currentItemIndex = static_cast<long>(i);
                    break;
                }
            }
        }
    }
    std::vector<std::shared_ptr<MenuItem>> entries;
    for (const auto& item : response->menuItems) {
        entries.push_back(std::make_shared<QVRootMenuEntry>(item));
    }
    setMenuItems(std::move(entries));
}

long QVMenuViewController::indexForContentType(QVRootMenuItemContentType type) const {
    if (menuItems_) {
        for (std::size_t i = 0; i < menuItems_->size(); ++i) {
            auto entry = std::dynamic_pointer_cast<QVRootMenuEntry>((*menuItems_)[i]);
            if (entry && entry->item->contentType == type) {
                return static_cast<long>(i);
            }
        }
    }
    // When no entry has this type the current index is returned, so a caller cannot tell from the
    // result alone whether a match was found.
    return currentItemIndex;
}

std::shared_ptr<QVRootMenuItem> QVMenuViewController::rootMenuItemAt(long index) const {
    // Covers a missing list as well as an index outside it, so callers may pass an index that has
    // gone stale.
    if (!menuItems_ || index < 0 || index >= static_cast<long>(menuItems_->size())) {
        return nullptr;
    }
    auto entry = std::dynamic_pointer_cast<QVRootMenuEntry>((*menuItems_)[static_cast<std::size_t>(index)]);
    return entry ? entry->item : nullptr;
}

std::shared_ptr<QVRootMenuItem> QVMenuViewController::getOldMenuItem() const {
    // Index 0 is treated as no earlier choice and gives null, even though a real item may be at
    // that place.
    if (currentItemIndex == 0) {
        return nullptr;
    }
    return rootMenuItemAt(currentItemIndex);
}

void QVMenuViewController::loadView() {
    auto layout = std::make_shared<QVMenuLayout>();
    // Three 85-point tiles fill the 255-point width exactly. Zero spacing and insets matter to
    // QVMenuLayout, which adds up only the header and whole tile heights when it places the first
    // row.
    layout->itemSize = {85, 85};
    layout->headerReferenceSize = {255, 81};
    layout->minimumInteritemSpacing = 0;
    layout->minimumLineSpacing = 0;
    layout->sectionInset = {};
    // The layout keeps closures built on this pointer, and the controller keeps the view that uses
    // the layout. A strong pointer would close that ring and the controller would never be
    // destroyed.
    std::weak_ptr<QVMenuViewController> weak =
        std::static_pointer_cast<QVMenuViewController>(shared_from_this());
    auto entryAt = [weak](const NSIndexPath& indexPath) -> std::shared_ptr<MenuItem> {
        auto self = weak.lock();
        if (!self || !self->menuItems_ || indexPath.item() < 0 ||
            indexPath.item() >= static_cast<long>(self->menuItems_->size())) {
            // A null entry makes both predicates answer false, so an index outside the list is
            // laid out as an ordinary row.
            return nullptr;
        }
        return (*self->menuItems_)[static_cast<std::size_t>(indexPath.item())];
    };
    layout->isSquareItemBlock = [entryAt](const NSIndexPath& indexPath) {
        auto entry = entryAt(indexPath);
        return entry && entry->itemIsSquare();
    };
    layout->isLineItemBlock = [entryAt](const NSIndexPath& indexPath) {
        auto entry = entryAt(indexPath);
        return entry && entry->itemIsLine();
    };
    auto collection = std::make_shared<UICollectionView>(CGRectZero, layout);
    collection->setBackgroundColor(UIColor::colorWithHexString("333333"));
    // The header picture lies behind the items, from the top-left corner.
    auto background = std::make_shared<UIImageView>(imageWithName("5-1 菜单头像区头像背景"));
    background->contentMode = UIViewContentMode::TopLeft;
    background->setUserInteractionEnabled(false);
    collection->insertSubview(background, 0);
    // A second copy of the header picture, clipped to a narrow strip. scrollViewDidScroll shows it
    // behind the status bar once the items move up, so it starts hidden.
    statusGround = std::make_shared<UIImageView>(imageWithName("5-1 菜单头像区头像背景"));
    statusGround->contentMode = UIViewContentMode::TopLeft;
    statusGround->setClipsToBounds(true);
    statusGround->setUserInteractionEnabled(false);
    statusGround->setHidden(true);
    collection->addSubview(statusGround);
    // The icon cells come through fromNib so that they arrive with icon and title bound. A plain
    // class registration, as used for the line cell, would give cells without those subviews.
    collection->registerClass(squareCellIdentifier, [] { return SquareItemCell::fromNib(); });
    collection->registerClass(rectangleCellIdentifier, [] { return RectangleItemCell::fromNib(); });
    collection->registerClass<LineItemCell>(lineCellIdentifier);
    collection->registerClassForSupplementaryView(UICollectionElementKindSectionHeader, headerIdentifier,
                                                  [] { return UserSettingView::fromNib(); });
    auto self = std::static_pointer_cast<QVMenuViewController>(shared_from_this());
    collection->setDataSource(self);
    collection->setDelegate(self);
    collection->accessibilityLabel = "side menu";
    menuView = collection;
    setView(collection);
}

void QVMenuViewController::viewDidLoad() {
    // A view that is loaded again replaces the request, so the earlier one is cancelled first.
    if (menuRequest) {
        menuRequest->cancelRequest();
    }
    menuRequest = std::make_shared<QVRootMenuRequest>();
    std::weak_ptr<QVMenuViewController> weak =
        std::static_pointer_cast<QVMenuViewController>(shared_from_this());
    menuRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        // On failure the menu loaded by create simply stays on screen.
        if (!model.has_value() || error) {
            return;
        }
        // UIKit views may only be touched on the main queue. The weak pointer is passed on and
        // locked there, because the controller can go away between the answer and this block.
        DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) {
                // The received model is not used here; loadMenuItems reads the stored text again
                // and moves the selection along with it, so it has to come before the reload.
                self->loadMenuItems();
                self->menuView->reloadData();
            }
        });
    });
    auto& center = NotificationCenter::defaultCenter();
    loginToken_ = center.addObserverForName("login", {}, [weak](const Notification&) {
        if (auto self = weak.lock()) {
            self->userDidLogin();
        }
    });
    logoutToken_ = center.addObserverForName("logout", {}, [weak](const Notification&) {
        if (auto self = weak.lock()) {
            self->userDidLogout();
        }
    });
}

void QVMenuViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    double top = scrollView.contentOffset().y;
    // At rest, or pulled down with a negative offset, the header's own picture is in place and the
    // strip is hidden.
    statusGround->setHidden(top <= 0);
    // The strip scrolls with the content, so it is moved to the offset to look fixed: at an offset
    // of 30 it covers content points 30 to 50, the top 20 points on screen.
    statusGround->setFrame({0, top, scrollView.bounds().size.width, kStatusBarHeight});
    // Cells added while scrolling would otherwise end up above the strip.
    scrollView.bringSubviewToFront(statusGround);
}

void QVMenuViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    MobClick::beginLogPageView("Mob_side_view");
}

void QVMenuViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    MobClick::endLogPageView("Mob_side_view");
}

long QVMenuViewController::numberOfItemsInSection(UICollectionView&, long) {
    // cellForItemAtIndexPath relies on this count, as it indexes the list without a check of its
    // own.
    return menuItems_ ? static_cast<long>(menuItems_->size()) : 0;
}

UICollectionViewCellPtr QVMenuViewController::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                     const NSIndexPath& indexPath) {
    auto entry = (*menuItems_)[static_cast<std::size_t>(indexPath.item())];
    if (entry->itemIsLine()) {
        return collectionView.dequeueReusableCellWithReuseIdentifier(lineCellIdentifier, indexPath);
    }
    UICollectionViewCellPtr plain;
    if (entry->itemIsSquare()) {
        plain = collectionView.dequeueReusableCellWithReuseIdentifier(squareCellIdentifier, indexPath);
    } else {
        plain = collectionView.dequeueReusableCellWithReuseIdentifier(rectangleCellIdentifier, indexPath);
        plain->contentView()->setBackgroundColor(UIColor::colorWithHexString("333333"));
    }
    auto cell = std::dynamic_pointer_cast<MenuItemCell>(plain);
    if (!cell) {
        return plain;
    }
    auto icon = cell->iconImageView.lock();
    auto title = cell->titleLabel.lock();
    auto& loader = *WebImageLoader::sharedLoader();
    if (icon) {
        // A reused cell still has its last item's picture, which would show until the new one
        // arrives.
        icon->setImage(nullptr);
        // Fetched apart from the view's own load below, which would otherwise replace this one.
        loader.loadImageWithURL(
            entry->itemSelectedIcon(),
            [weakIcon = std::weak_ptr<UIImageView>(icon)](UIImagePtr image, std::shared_ptr<Error>, bool) {
                // The load holds the view weakly, so it does not keep a discarded cell's icon
                // alive, and a failed load leaves the highlighted picture unchanged.
                if (auto view = weakIcon.lock(); view && image) {
                    view->setHighlightedImage(image);
                }
            });
    }
    if (title) {
        title->setText(entry->itemTitle());
        title->accessibilityLabel = entry->itemTitle();
    }
    // A reused cell may carry a badge from another item; without this, badges would stay on items
    // that have none or stack up.
    if (auto old = cell->contentView()->viewWithTag(kBadgeTag)) {
        old->removeFromSuperview();
    }
    auto version = entry->itemSuggestVersion();
    auto seen = UserDefaults::standardUserDefaults()->integerForKey(MenuItemSuggestVersionKey);
    // Version 0 means the item has nothing to announce. With version 7 and a stored 5 the badge
    // shows; opening the item stores 7, and the next time the cell is filled there is none. One
    // stored number serves all entries.
    if (version != 0 && version != seen && title) {
        auto badgeImage = imageWithName("新提醒点");
        auto badge = std::make_shared<UIImageView>(badgeImage);
        auto size = badgeImage ? badgeImage->size() : CGSize{};
        // The badge follows the end of the title's text. The label keeps its frame: the tile's layout
        // centres its title, and a reused cell must not carry one title's width over to the next.
        CGRect frame = title->frame();
        // Capped at the label's width, so a long title that is cut off still has its badge at the
        // label's edge.
        double textWidth = std::min(title->sizeThatFits(frame.size).width, frame.size.width);
        // A tile's title spans 0 to 85, so 30 points of centred text end at 42.5 + 15 = 57.5. A
        // row's title starts at 60, so 50 points of text end at 110.
        double textRight = title->textAlignment == NSTextAlignment::Center
                               ? CGRectGetMidX(frame) + textWidth / 2
                               : frame.origin.x + textWidth;
        badge->setFrame({textRight, frame.origin.y - 0.1 * size.height, size.width, size.height});
        badge->tag = kBadgeTag;
        cell->contentView()->addSubview(badge);
    }
    if (indexPath.item() == currentItemIndex) {
        if (title) {
            title->setTextColor(UIColor::colorWithHexString("#FF1E27"));
        }
        if (icon) {
            icon->setHighlighted(true);
            // The normal picture becomes the selected icon as well, so the cell looks chosen
            // whichever of the two loads ends first.
            loader.setImageWithURL(icon, entry->itemSelectedIcon(), nullptr);
        }
    } else {
        if (title) {
            // Colour and highlight are set back explicitly, because the reused cell may last have
            // shown the chosen item.
            title->setTextColor(UIColor::whiteColor());
        }
        if (icon) {
            icon->setHighlighted(false);
            loader.setImageWithURL(icon, entry->itemIcon(), nullptr);
        }
    }
    return cell;
}

UICollectionReusableViewPtr QVMenuViewController::viewForSupplementaryElementOfKind(
    UICollectionView& collectionView, const std::string& kind, const NSIndexPath& indexPath) {
    if (kind != UICollectionElementKindSectionHeader) {
        return std::make_shared<UICollectionReusableView>(CGRectZero);
    }
    // Returning the kept header also means the button target and the tap recognizer below are
    // added once; adding them again would report a single tap several times.
    if (headerView) {
        return headerView;
    }
    auto header = std::dynamic_pointer_cast<UserSettingView>(
        collectionView.dequeueReusableSupplementaryViewOfKind(kind, headerIdentifier, indexPath));
    if (!header) {
        return std::make_shared<UICollectionReusableView>(CGRectZero);
    }
    std::weak_ptr<QVMenuViewController> weak =
        std::static_pointer_cast<QVMenuViewController>(shared_from_this());
    if (auto avatar = header->userImageView.lock()) {
        // Half the width rounds a square avatar into a circle: a 60-point one gets a radius of 30.
        // Clipping is needed for the picture to follow that shape.
        avatar->layer()->cornerRadius = avatar->frame().size.width / 2;
        avatar->layer()->borderColor = UIColor::whiteColor();
        avatar->layer()->borderWidth = 1;
        avatar->setClipsToBounds(true);
    }
    if (auto button = header->settingButton.lock()) {
        button->addTarget(
            weak,
            [weak](UIControl&) {
                if (auto self = weak.lock()) {
                    self->settingClicked();
                }
            },
            UIControlEventTouchUpInside);
        button->setImage(UIImage::imageNamed("5-1 菜单头像区设置点击icon"), UIControlStateHighlighted);
    }
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) {
            self->tapUserSettingView();
        }
    });
    header->addGestureRecognizer(tap);
    header->setBackgroundColor(UIColor::clearColor());
    // Must be set before the lines below, since setUserInfo and showLoggedOutHeader do nothing
    // while headerView is null.
    headerView = header;
    if (auto user = menuStoredUser()) {
        setUserInfo(user->userName, user->imageUrl);
    } else {
        showLoggedOutHeader();
    }
    return header;
}

void QVMenuViewController::showLoggedOutHeader() {
    // The logout notification can come before the collection view has asked for its header.
    // Nothing is lost then, as the header is filled from the stored user when it is made.
    if (!headerView) {
        return;
    }
    if (auto avatar = headerView->userImageView.lock()) {
        avatar->setImage(imageWithName(kLoggedOutAvatar));
    }
    if (auto name = headerView->userNameLabel.lock()) {
        name->setText(loginTipString);
    }
}

void QVMenuViewController::setUserInfo(const std::optional<std::string>& name,
                                       const std::optional<std::string>& headerImageUrl) {
    if (!headerView) {
        return;
    }
    if (auto avatar = headerView->userImageView.lock()) {
        // Only a missing address gives the placeholder. The name is handled separately, so a user
        // without one gets an empty label rather than the login tip.
        if (!headerImageUrl) {
            avatar->setImage(imageWithName(kLoggedOutAvatar));
        } else {
            WebImageLoader::sharedLoader()->setImageWithURL(avatar, *headerImageUrl, nullptr);
        }
    }
    if (auto label = headerView->userNameLabel.lock()) {
        label->setText(name.value_or(""));
    }
}

void QVMenuViewController::userDidLogin() {
    // The notification carries no user, so the stored one is read; if there is none, the header
    // stays as it is.
    if (auto user = menuStoredUser()) {
        setUserInfo(user->userName, user->imageUrl);
    }
}

void QVMenuViewController::userDidLogout() {
    showLoggedOutHeader();
}

void QVMenuViewController::settingClicked() {
    if (selectedDidChangedBlock) {
        // Settings and the user centre share the callback with the menu items, so its receiver has
        // to tell these two index constants from list positions.
        selectedDidChangedBlock(settingIndex);
    }
}

void QVMenuViewController::tapUserSettingView() {
    if (selectedDidChangedBlock) {
        selectedDidChangedBlock(userCenterIndex);
    }
}

void QVMenuViewController::didSelectItemAtIndexPath(UICollectionView& collectionView,
                                                    const NSIndexPath& indexPath) {
    if (!menuItems_ || indexPath.item() >= static_cast<long>(menuItems_->size())) {
        return;
    }
    auto entry = (*menuItems_)[static_cast<std::size_t>(indexPath.item())];
    // Separator lines are items of the same list and can be tapped, but they neither move the
    // selection nor reach the callback.
    if (entry->itemIsLine()) {
        return;
    }
    if (headerView) {
        if (auto button = headerView->settingButton.lock()) {
            button->setSelected(false);
        }
    }
    auto root = std::dynamic_pointer_cast<QVRootMenuEntry>(entry);
    bool personal = false;
    if (root) {
        auto type = root->item->contentType;
        // These types are reported to the callback like the others, but the highlight stays on the
        // item chosen before.
        personal = type == QVRootMenuItemContentType::Download || type == QVRootMenuItemContentType::Favor ||
                   type == QVRootMenuItemContentType::Message || type == QVRootMenuItemContentType::History ||
                   type == QVRootMenuItemContentType::Order || type == QVRootMenuItemContentType::Subscrib;
    }
    if (!personal) {
        // Moved before the callback, so code called from there already sees the new selection. The
        // reload is what recolours both the old and the new cell.
        currentItemIndex = indexPath.item();
        collectionView.reloadData();
    }
    if (selectedDidChangedBlock) {
        selectedDidChangedBlock(indexPath.item());
    }
    // Storing the version marks this announcement as seen. An item with version 0 must skip this,
    // or it would overwrite the stored number and bring back a badge already dismissed.
    if (auto version = entry->itemSuggestVersion(); version != 0) {
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->setInt64(version, MenuItemSuggestVersionKey);
        defaults->synchronize();
    }
}
