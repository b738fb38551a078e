/*
 * Shows the about screen: a header with logo, version and slogan above a table with one row per
 * section, where a tap in section 3 opens the share panel. The panel has this screen as its
 * delegate, and chooseSharePlatform() picks the texts for the chosen type. Two types are shared at
 * once, the others after a picture has been fetched in the background. The outcome comes back
 * through the share callbacks and ends in a toast. The shared addresses are built from the host in
 * the API object.
 */
#include "Scenes/Settings/QVAboutViewController.h"

#include "App/API/TovikAPI.h"
#include "App/View/ImageLoader.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

namespace {

// The hosts may not be set yet. The result is then an empty string, and productPageAddress() comes
// out as a bare "/".
std::string aboutShareHost() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    return hosts ? hosts->share : std::string();
}

}  // namespace

std::string QVAboutViewController::productPageAddress() {
    return aboutShareHost() + "/";
}

std::string QVAboutViewController::sharePictureAddress() {
    return aboutShareHost() + "/logo.png";
}

// The page address is put into the text itself and read from the current host at each call.
std::string QVAboutViewController::weiboText() {
    return std::string(kShortText) + "|快来点击“" + productPageAddress() + "” 观看。【分享来自@Palvue官网】";
}

// Needs a shared_ptr to own the screen already. Callbacks that may outlive the screen capture this
// and lock it when they run.
std::weak_ptr<QVAboutViewController> QVAboutViewController::weakSelf() {
    return std::dynamic_pointer_cast<QVAboutViewController>(shared_from_this());
}

void QVAboutViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setupUI();
}

void QVAboutViewController::setupHeader() {
    double width = view()->bounds().size.width;
    tableHeaderView->setFrame(CGRect{0, 0, width, 300});
    tableHeaderView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));

    // Centred by hand: on a width of 320 the left edge is (320 - 120) / 2 = 100.
    auto logo = std::make_shared<UIImageView>(CGRect{(width - 120) / 2, 55, 120, 120});
    logo->setImage(imageWithName("logo"));
    logo->setBackgroundColor(UIColor::clearColor());
    tableHeaderView->addSubview(logo);

    auto version = std::make_shared<UILabel>(CGRect{0, 55 + 120 + 15, width, 22});
    version->setTextColor(UIColor::colorWithHexString("#444444"));
    version->setFont(UIFont::systemFontOfSize(18));
    version->textAlignment = NSTextAlignment::Center;
    version->setText(Bundle::mainBundle()->shortVersionString().value_or(""));
    tableHeaderView->addSubview(version);

    // The offsets add up the parts above: logo top 55, its height 120, a gap of 15, the version's
    // 22 and a gap of 24.5 put the slogan at 236.5. It ends at 276.5, inside the header's 300, so
    // a change to one height has to be carried on here.
    auto slogan = std::make_shared<UILabel>(CGRect{0, 55 + 120 + 15 + 22 + 24.5, width, 40});
    slogan->setTextColor(UIColor::colorWithHexString("#999999"));
    slogan->setFont(UIFont::systemFontOfSize(15));
    slogan->textAlignment = NSTextAlignment::Center;
    // The text holds a line break, and a label shows one line by default.
    slogan->setNumberOfLines(2);
    slogan->setText("Palvue用心做最懂你的视频应用,\n带给你新的搜索和观影体验");
    tableHeaderView->addSubview(slogan);
}

void QVAboutViewController::setupUI() {
    setupHeader();
    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
    tableView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    tableView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->separatorInset = UIEdgeInsets{0, 0, 0, 0};
    // The table takes the header's height from its frame when it is assigned, so setupHeader() has
    // to run first.
    tableView->setTableHeaderView(tableHeaderView);
    auto self = weakSelf().lock();
    // Both pointers share ownership with the screen but point at its data source and delegate
    // bases.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    view()->addSubview(tableView);

    if (auto navigation = navigationController()) {
        // The bar belongs to the navigation controller, so this title style is not limited to this
        // screen.
        auto& attributes = navigation->navigationBar()->titleTextAttributes;
        attributes.foregroundColor = UIColor::colorWithHexString("#444444");
        attributes.font = UIFont::systemFontOfSize(18);
    }
    setTitle("关于我们");

    shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    std::shared_ptr<QVShareContentModelDelegate> delegate(self,
                                                          static_cast<QVShareContentModelDelegate*>(this));
    shareView->delegate = delegate;
    shareView->collDataDelegate->delegate = delegate;
}

void QVAboutViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    QVStatManager::defaultStat().pageviewStart(kPageId, "-", "3");
}

void QVAboutViewController::viewWillDisappear(bool animated) {
    QVBaseViewController::viewWillDisappear(animated);
    MobClick::endLogPageView(kMobPage);
}

// The model holds parallel columns: images in 0, titles in 1 and details in 2. The first column
// sets the section count, so the other two need at least as many entries.
long QVAboutViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(mockModel[0].size());
}

// An entry is a section of its own, which lets the header and footer heights set the gaps between
// rows. The section, not the row, is therefore the index into the model.
long QVAboutViewController::numberOfRowsInSection(UITableView&, long) {
    return 1;
}

UITableViewCellPtr QVAboutViewController::cellForRowAtIndexPath(UITableView& table,
                                                                const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "cell");
    }
    auto section = static_cast<std::size_t>(indexPath.section());
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    cell->imageView()->setImage(imageWithName(mockModel[0][section]));
    cell->textLabel()->setText(mockModel[1][section]);
    cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    cell->textLabel()->setTextColor(UIColor::colorWithHexString("#444444"));
    auto detail = cell->detailTextLabel();
    detail->setText(mockModel[2][section]);
    detail->setFont(UIFont::systemFontOfSize(15));
    detail->setTextColor(UIColor::colorWithHexString("#999999"));
    return cell;
}

std::optional<double> QVAboutViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return 44;
}

// Section 3 is set apart by a 25-point gap. The others use 0.1 because a grouped table takes 0 as
// a request for its default height.
std::optional<double> QVAboutViewController::heightForHeaderInSection(UITableView&, long section) {
    return section == 3 ? 25 : 0.1;
}

std::optional<double> QVAboutViewController::heightForFooterInSection(UITableView&, long section) {
    if (section == 0) {
        return 1;
    }
    return section == 3 ? 0.1 : 0.5;
}

// The height of 1 in this frame is not final; the table sizes the footer by
// heightForFooterInSection().
UIViewPtr QVAboutViewController::viewForFooterInSection(UITableView&, long) {
    auto footer = std::make_shared<UIView>(CGRect{0, 0, view()->bounds().size.width, 1});
    footer->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    return footer;
}

void QVAboutViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    if (indexPath.section() == 3 && shareView) {
        shareView->shareShow(view(), true);
    }
}

void QVAboutViewController::chooseSharePlatform(int shareType) {
    auto self = weakSelf().lock();
    std::shared_ptr<QVShareDelegate> shareDelegate(self, static_cast<QVShareDelegate*>(this));
    // These two types go out at once with no picture. Type 6 carries the message text, type 7 an
    // empty one, and both carry the page address.
    if (shareType == 6 || shareType == 7) {
        QVAuthorizeCoordinator::share(shareType, shareType == 6 ? kSmsText : "", "", productPageAddress(),
                                      nullptr, self, shareDelegate);
        return;
    }
    std::string title;
    std::string description;
    // Types 1, 3 and 4 get the name and the short text, type 2 the name and the text with the
    // address in it, and type 5 the short text without a title. Any other type goes on with both
    // empty.
    if (shareType == 1 || shareType == 3 || shareType == 4) {
        title = "Palvue";
        description = kShortText;
    } else if (shareType == 2) {
        title = "Palvue";
        description = weiboText();
    } else if (shareType == 5) {
        description = kShortText;
    }
    auto weak = weakSelf();
    std::string address = sharePictureAddress();
    // The fetch can outlast the screen, so the block takes a weak reference and copies of the
    // strings. If the screen has gone by the time the picture arrives, nothing is shared.
    DispatchQueue::global().async([weak, address, shareType, title, description] {
        ImageLoader::sharedLoader()->imageForUrl(
            address, [weak, shareType, title, description](UIImagePtr image, const std::string&) {
                auto screen = weak.lock();
                if (!screen) {
                    return;
                }
                // A failed fetch does not stop the share; a picture from the app itself stands in.
                if (!image) {
                    image = UIImage::imageNamed("logocopy.jpg");
                }
                QVAuthorizeCoordinator::share(
                    shareType, title, description, productPageAddress(), image, screen,
                    std::shared_ptr<QVShareDelegate>(screen, static_cast<QVShareDelegate*>(screen.get())));
            });
    });
}

void QVAboutViewController::shareCompleteWithResult(bool success) {
    showToastMessage(success ? "分享成功" : "分享失败", view(), 1.5);
}

// The share type is not looked at, so the same toast appears whichever type was chosen.
void QVAboutViewController::appNotInstalledForShareType(int) {
    showToastMessage("抱歉，您未安装微信客户端", view(), 1.5);
}

void QVAboutViewController::appNotSupportedForShareType(int) {
    showToastMessage("当前微信版本过低，暂不能支持分享", view(), 1.5);
}
