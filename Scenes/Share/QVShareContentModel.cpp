/*
 * Fills the share grid and acts on its taps. reloadItems turns the installed checks made in the
 * constructor into an ordered list, and the data source methods serve that list to the collection
 * view. A tap comes back as a row number, is mapped to its tag through the same list and goes on
 * to selectTarget. Rows and tags therefore agree only while the grid is reloaded after the list
 * changes.
 */
#include "Scenes/Share/QVShareContentModel.h"

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/View/QVShareCell.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/uikit/UICollectionView.h"

QVShareContentModel::QVShareContentModel()
    : isWeChatInstalled(WXApi::isWXAppInstalled()),
      isQQInstalled(QQApi::isQQInstalled()),
      isWeiBoInstalled(WeiboSDK::isWeiboAppInstalled()) {}

void QVShareContentModel::reloadItems() {
    // Clearing first keeps a second call from doubling the targets. The last two are added
    // whatever is installed, so the list holds 2 to 7 entries; with WeChat alone it holds 4 and
    // getContentHeight gives 115.
    items.clear();
    auto add = [this](const char* title, const char* icon, ThirdPlatformTag tag) {
        auto item = std::make_shared<QVShareCellModel>();
        item->title = title;
        item->imgPath = icon;
        item->idx = tag;
        addItem(item);
    };
    if (isWeChatInstalled) {
        add("朋友圈", "10 分享朋友圈", ThirdPlatformTag::ThirdPlatformTagWeChatCircle);
        add("微信好友", "10 分享微信好友", ThirdPlatformTag::ThirdPlatformTagWeChatFriends);
    }
    if (isWeiBoInstalled) {
        add("微博", "10 分享微博", ThirdPlatformTag::ThirdPlatformTagWeiBo);
    }
    if (isQQInstalled) {
        add("QQ", "10 分享qq", ThirdPlatformTag::ThirdPlatformTagQQ);
        add("QQ空间", "10 分享QQ空间", ThirdPlatformTag::ThirdPlatformTagQQZone);
    }
    add("短信", "10 分享短信", ThirdPlatformTag::ThirdPlatformTagMessage);
    add("复制链接", "10 分享复制链接", ThirdPlatformTag::ThirdPlatformTagLink);
}

void QVShareContentModel::selectTarget(ThirdPlatformTag tag) {
    if (cellTouchClosure) {
        cellTouchClosure(0);
    }
    QVAuthorizeCoordinator::shareInstance().handleType = QVAuthorizeCoordinator::Share;
    if (auto screen = delegate.lock()) {
        screen->chooseSharePlatform(static_cast<int>(tag));
    }
}

long QVShareContentModel::numberOfItemsInSection(UICollectionView&, long) {
    return static_cast<long>(items.size());
}

UICollectionViewCellPtr QVShareContentModel::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                    const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVShareCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    if (!cell) {
        cell = QVShareCell::create(CGRect{0, 0, 80, kRowHeight});
    }
    // A negative row turns into a huge unsigned number here, so the one comparison rejects both
    // ends.
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row < items.size()) {
        cell->setModel(items[row]);
    }
    return cell;
}

void QVShareContentModel::didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row < items.size()) {
        selectTarget(items[row]->idx);
    }
}
