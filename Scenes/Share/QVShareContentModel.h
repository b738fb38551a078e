#pragma once
// The share sheet's grid of targets: the outside apps installed when the sheet was made, then SMS and copy
// link. A tap hides the sheet and hands the chosen share type to the screen that opened it.

#include <functional>
#include <memory>
#include <vector>

#include "Scenes/Share/QVShareCellModel.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"

// What a screen that opens the share sheet adopts.
class QVShareContainerViewDelegate {
  public:
    virtual ~QVShareContainerViewDelegate() = default;
    // The raw value of the chosen ThirdPlatformTag.
    virtual void chooseSharePlatform(int shareType) = 0;
    // The user closed the sheet without choosing.
    virtual void onShareViewDisappear() {}
};
// The name the screens have known the protocol by.
using QVShareContentModelDelegate = QVShareContainerViewDelegate;

class QVShareContentModel : public UICollectionViewDataSource, public UICollectionViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "CellIdentifier";
    static constexpr double kRowHeight = 115;

    // Reads the three installed checks, once.
    QVShareContentModel();

    std::vector<QVShareCellModelPtr> items;
    std::weak_ptr<QVShareContainerViewDelegate> delegate;
    std::function<void(int)> cellTouchClosure;
    const bool isWeChatInstalled;
    const bool isQQInstalled;
    const bool isWeiBoInstalled;

    void reloadItems();
    void addItem(const QVShareCellModelPtr& item) { items.push_back(item); }
    // One row of four targets, or two.
    long getContentHeight() const { return items.size() <= 4 ? 115 : 230; }
    void setBlock(std::function<void(int)> block) { cellTouchClosure = std::move(block); }

    // A tap on the target: the sheet hides, the coordinator takes the next outside-app answers as share
    // results and the screen, when it still exists, shares. The "copied" toast is the coordinator's, after
    // the copy itself, so a screen that fails to copy shows none.
    void selectTarget(ThirdPlatformTag tag);

    long numberOfItemsInSection(UICollectionView& collectionView, long section) override;
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                   const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override;
};
