/*
 * Shows one topic with its picture, texts and albums, and runs its favourite button, sharing and
 * the way into the player. viewDidLoad builds the fixed top parts, then starts the topic request
 * and the favourite check independently of each other. The table is built only when the topic has
 * arrived, with the header parts placed at negative heights above its first row;
 * scrollViewDidScroll then shrinks them into a top strip or stretches and blurs the picture.
 * Favourite commands answer by notification, moved to the main run loop, and favorCommand_ holds
 * the single one being waited for.
 */
#include "Scenes/TopicDetail/QVSubjectViewController1.h"

#include <algorithm>
#include <chrono>

#include "App/API/BaseCommand.h"
#include "App/API/Models/QVAddFavorRequest_Item.h"
#include "App/API/Models/QVDeleteFavorRequest_Item.h"
#include "App/API/Models/QVHistoryItem.h"
#include "App/API/Models/QVIsFavorRequest_Item.h"
#include "App/AppDelegate.h"
#include "App/UILabel+QV.h"
#include "App/View/ImageLoader.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/QVNetworkErrorView.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Favorite/QVFavorCommands.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Share/QVShareImage.h"
#include "Scenes/Share/QVShareReportModel.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "Scenes/TopicDetail/View/QVSubjectCell.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr const char* kTopicCellIdentifier = "cell";

// Whether `command` (the page's own, or a copy of it that the login screen runs again after a login) adds
// or, with `adding` false, removes the topic `tid`.
bool isTopicFavorCommand(const std::shared_ptr<BaseCommand>& command, const std::string& tid, bool adding) {
    // Matching goes by topic and kind, not by pointer, which is what lets a copy pass. The add
    // command is compared by its tid and the remove command by its id; favorAction fills both from
    // the page's tid. A null command matches neither.
    if (adding) {
        auto add = std::dynamic_pointer_cast<QVFavorCommand>(command);
        return add && add->tid == tid && add->type == QVFeedItemContentType::Subject;
    }
    auto remove = std::dynamic_pointer_cast<QVDisfavorCommand>(command);
    return remove && remove->id == tid && remove->type == QVFeedItemContentType::Subject;
}

std::string topicShareAppName(int shareType) {
    // Types 1 and 5 share one name, and 3 and 4 another; whatever else comes, 2 as well as an
    // unknown number, gets the last name.
    if (shareType == 1 || shareType == 5) {
        return "微信";
    }
    return shareType == 3 || shareType == 4 ? "QQ" : "微博";
}

UIButtonPtr topicFloatingButton(double x, const char* normal, const char* pressed, bool selectedToo) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Starting 20 down and 44 high, a button ends at 64, the height of the strip behind it.
    button->setFrame(CGRect{x, 20, 44, 44});
    button->setImage(imageWithName(normal), UIControlStateNormal);
    button->setImage(imageWithName(pressed), UIControlStateHighlighted);
    // Only a button with a lasting on state needs this picture; setFavor switches that state.
    if (selectedToo) {
        button->setImage(imageWithName(pressed), UIControlStateSelected);
    }
    return button;
}

}  // namespace

QVSubjectViewController1::~QVSubjectViewController1() {
    // Observers are registered under this raw address, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::weak_ptr<QVSubjectViewController1> QVSubjectViewController1::weakSelf() {
    return std::static_pointer_cast<QVSubjectViewController1>(shared_from_this());
}

void QVSubjectViewController1::viewDidLoad() {
    UIViewController::viewDidLoad();
    double screenWidth = UIScreen::mainScreen().bounds().size.width;
    headerWidth = screenWidth;
    // The picture area is 16:9: a width of 320 gives a height of 180.
    headerHeight = screenWidth * 9 / 16;
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    view()->setBackgroundColor(UIColor::whiteColor());
    automaticallyAdjustsScrollViewInsets = false;

    // The strip that stands in for the header once it is scrolled away. Clipping cuts the taller
    // picture inside it down to 64 points. It is added before the shadow and the buttons, so both
    // are drawn over it.
    magicView = std::make_shared<UIView>(CGRect{0, 0, *headerWidth, 64});
    magicView->setClipsToBounds(true);
    magicView->setHidden(true);
    view()->addSubview(magicView);
    auto topShadow = std::make_shared<UIImageView>(imageWithName("2-5 专题大图项上滑背景渐变"));
    topShadow->setFrame(CGRect{0, 0, screenWidth, 64});
    view()->addSubview(topShadow);

    smallHeaderImageView = std::make_shared<UIImageView>();
    smallHeaderImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    smallHeaderImageView->setClipsToBounds(true);
    smallBottomShadow = std::make_shared<UIImageView>(imageWithName("2-5 专题大图项大图下方渐变"));
    smallTitleLabel = std::make_shared<UILabel>();
    smallTitleLabel->setFont(UIFont::systemFontOfSize(18));
    smallTitleLabel->setTextColor(UIColor::whiteColor());
    smallTitleLabel->setNumberOfLines(0);
    smallTitleLabel->textAlignment = NSTextAlignment::Center;
    magicView->addSubview(smallHeaderImageView);
    magicView->addSubview(smallBottomShadow);
    magicView->addSubview(smallTitleLabel);

    // The view tree owns the buttons and the buttons own their handlers, so the handlers take the
    // page weakly; a strong capture would keep the page alive through its own view.
    auto weak = weakSelf();
    auto back = topicFloatingButton(0, "2-5 专题大图项专题_返回icon", "2-5 专题大图项返回按钮点击", false);
    back->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) {
                self->backAction(sender);
            }
        },
        UIControlEventTouchUpInside, "backAction:");
    auto favor =
        topicFloatingButton(screenWidth - 88, "2-5 专题大图项收藏icon", "2-5 专题大图项收藏成功icon", true);
    favor->accessibilityLabel = "收藏";
    favor->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) {
                self->favorAction(sender);
            }
        },
        UIControlEventTouchUpInside, "favorAction:");
    auto share =
        topicFloatingButton(screenWidth - 44, "2-5 专题大图项专题_分享icon", "2-5 专题大图项分享点击", false);
    share->accessibilityLabel = "分享";
    share->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) {
                self->shareAction(sender);
            }
        },
        UIControlEventTouchUpInside, "shareAction:");
    back->accessibilityLabel = "返回";
    view()->addSubview(back);
    view()->addSubview(favor);
    view()->addSubview(share);
    // The view owns the button and the page keeps only a weak reference, which setFavor locks
    // before use.
    favorButton = favor;

    // Requests start after the views exist, because their answers write to the strip's picture and
    // title and to the favourite button.
    startRequest();
    getFavorStatus();
    if (auto navigation = navigationController()) {
        if (auto pop = navigation->interactivePopGestureRecognizer()) {
            // In UIKit the swipe back is normally refused by its delegate while the navigation bar
            // is hidden; without a delegate the gesture keeps working on this page.
            pop->delegate.reset();
        }
    }
}

void QVSubjectViewController1::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        // viewDidLoad runs once, but a page pushed on top may have shown the bar, so it is hidden
        // again at each return.
        navigation->setNavigationBarHidden(true, false);
    }
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::LightContent;
    QVStatManager::defaultStat().pageviewStart(kPageId, "-", "3");
}

void QVSubjectViewController1::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    MobClick::endLogPageView(kMobPage);
}

void QVSubjectViewController1::willMoveToParentViewController(
    const std::shared_ptr<UIViewController>& parent) {
    UIViewController::willMoveToParentViewController(parent);
    // A null parent means the page is being taken out of its container; only then is the bar's
    // state settled for the page that follows.
    if (parent) {
        return;
    }
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    // The bar stays hidden when nothing lies on top, when this page is still the top one, or when
    // the search page comes next.
    if (!top || top.get() == this || top->className() == "QVSearchViewController") {
        return;
    }
    navigation->setNavigationBarHidden(false, false);
}

void QVSubjectViewController1::backAction(UIControl&) {
    // Dropping the observers before the pop means that favourite answers announced from here on no
    // longer reach a page that is on its way out.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void QVSubjectViewController1::startRequest() {
    // A retry withdraws the earlier request, so an older reply cannot lay out the page over a
    // newer one.
    if (request) {
        request->cancelRequest();
    }
    auto next = std::make_shared<QVSubjectDetailsRequest>();
    next->dynamicParameters = {{"tid", tid}};
    MBProgressHUD::showHUDAddedTo(view(), true);
    auto weak = weakSelf();
    next->startRequest([weak](const std::any& reply, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        MBProgressHUD::hideHUDForView(self->view(), true);
        if (error) {
            return;
        }
        const auto* found = std::any_cast<std::shared_ptr<QVSubjectDetailsModel>>(&reply);
        if (!found || !*found) {
            // A reply that does not read as a topic has nothing to lay out.
            self->showFailure();
            return;
        }
        if (self->failureView) {
            // The view is only taken off the screen; showFailure uses the same one again at the
            // next failure.
            self->failureView->removeFromSuperview();
        }
        // The order matters: setupContentViews reads the model and creates the table that is
        // reloaded next.
        self->model = *found;
        self->setupContentViews();
        self->tableView->reloadData();
        std::weak_ptr<QVSubjectViewController1> again = self;
        WebImageLoader::sharedLoader()->setImageWithURL(
            self->headerImageView, self->model->image, imageWithName("default_big"),
            [again](UIImagePtr image) {
                auto page = again.lock();
                if (!page || !image) {
                    return;
                }
                // From here the strip has a picture and pulling can blur. Until the picture
                // arrives blurProcesser is unset, and scrollViewDidScroll only stretches the
                // header. The processor also keeps the sharp picture, which is put back when the
                // pull eases.
                page->smallHeaderImageView->setImage(image);
                page->blurProcesser = std::make_shared<QVImageBlurProcessor>(image);
                page->blurProcesser->delegate = std::shared_ptr<QVImageBlurProcessorDelegate>(
                    page, static_cast<QVImageBlurProcessorDelegate*>(page.get()));
            });
    });
    request = next;
}

void QVSubjectViewController1::showFailure() {
    auto errorView = std::dynamic_pointer_cast<QVNetworkErrorView>(failureView);
    // Casting an unset failureView gives null, so the error view and its handler are made at the
    // first failure and reused later.
    if (!errorView) {
        errorView = QVNetworkErrorView::create(view()->bounds());
        auto weak = weakSelf();
        errorView->setRefreshHandler([weak] {
            if (auto self = weak.lock()) {
                self->startRequest();
            }
        });
        failureView = errorView;
    }
    errorView->setNetworkType(QVNetworkErrorType::Error);
    view()->addSubview(errorView);
    // The floating buttons stay usable above it, so the page can still be left.
    for (const auto& subview : view()->subviews()) {
        if (std::dynamic_pointer_cast<UIButton>(subview)) {
            view()->bringSubviewToFront(subview);
        }
    }
}

void QVSubjectViewController1::setupContentViews() {
    double W = *headerWidth;
    double H = *headerHeight;
    // Runs again for each reply that arrives. Labels and the header picture are reused and moved
    // over, while the table, the band and the bottom shadow are made anew; the old ones leave the
    // screen with the old table. The model must be set before the call.
    if (!subtitleLabel) {
        subtitleLabel = std::make_shared<UILabel>();
    }
    subtitleLabel->setFont(UIFont::systemFontOfSize(12));
    subtitleLabel->setNumberOfLines(0);
    subtitleLabel->setText(model->description);
    subtitleLabel->setTextColor(UIColor::whiteColor());
    auto fitted = setNumberOfLinesUseWidth(*subtitleLabel, W - 20, 3);
    // The description's fitted height decides how tall the header is, so the texts must be
    // measured before anything else is placed.
    double D = fitted.size.height;
    subtitleLabel->setFrame(CGRect{subtitleOffset, -(D + tableOffset), fitted.size.width, D});
    auto band = std::make_shared<UIView>(CGRect{0, -(D + 25), W, D + 25});
    band->setBackgroundColor(UIColor::colorWithHexString("222222"));

    if (!headerImageView) {
        headerImageView = std::make_shared<UIImageView>();
    }
    headerImageView->setClipsToBounds(true);
    headerImageView->contentMode = UIViewContentMode::ScaleAspectFill;

    if (tableView) {
        tableView->removeFromSuperview();
    }
    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    // T is the height of everything above row 0: the picture, a gap, the description and another
    // gap. If the two gaps came to 25, H = 180 and D = 40 would give 245; the picture would span
    // -245 to -65 and the dark band would start exactly where it ends.
    double T = H + subtitleOffset + D + tableOffset;
    auto insets = tableView->contentInset();
    insets.top = T;
    // Content at negative heights can be scrolled into view only because the top inset makes room
    // for it.
    tableView->setContentInset(insets);
    defaultTableOffset = T;
    view()->addSubview(tableView);
    // Later subviews are drawn over earlier ones: the band has to go in before the description, or
    // it would cover the white text.
    tableView->addSubview(headerImageView);
    tableView->addSubview(band);
    tableView->addSubview(subtitleLabel);
    headerImageView->setFrame(CGRect{0, -T, W, H});
    bottomShadow = std::make_shared<UIImageView>(imageWithName("2-5 专题大图项大图下方渐变"));
    // The picture ends at -T + H, so this covers its lowest 64 points, where the title is placed.
    bottomShadow->setFrame(CGRect{0, -T + H - 64, W, 64});
    tableView->addSubview(bottomShadow);
    if (!titleLabel) {
        titleLabel = std::make_shared<UILabel>();
    }
    titleLabel->setFont(UIFont::systemFontOfSize(18));
    titleLabel->setTextColor(UIColor::whiteColor());
    titleLabel->setNumberOfLines(1);
    double L = titleLabel->font()->lineHeight();
    // Adding the height L to this y gives -T + H - 10: the title's lower edge sits 10 points above
    // the picture's.
    titleLabel->setFrame(CGRect{10, -T + H - L - 10, W - 20, L});
    titleLabel->setText(model->title);
    tableView->addSubview(titleLabel);
    smallTitleLabel->setText(model->title);
    // 88 points, the width of two buttons, stay free on each side, which keeps the title centred
    // although the left side has a single button. A width of 320 leaves 144 for the text.
    auto small = setNumberOfLinesUseWidth(*smallTitleLabel, W - 176, 1);
    smallTitleLabel->setFrame(CGRect{88, small.origin.y, small.size.width, small.size.height});
    // The data source and delegate come last: setting them must not scroll content that is not there yet.
    auto self = weakSelf().lock();
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    // The table fills the whole view and was added last, so without this it would cover the strip,
    // the shadow and the buttons.
    view()->sendSubviewToBack(tableView);
}

long QVSubjectViewController1::numberOfRowsInSection(UITableView&, long) {
    return model ? static_cast<long>(model->items.size()) : 0;
}

UITableViewCellPtr QVSubjectViewController1::cellForRowAtIndexPath(UITableView& table,
                                                                   const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVSubjectCell>(
        table.dequeueReusableCellWithIdentifier(kTopicCellIdentifier));
    if (!cell) {
        cell = std::make_shared<QVSubjectCell>(UITableViewCellStyle::Default, kTopicCellIdentifier);
    }
    auto row = static_cast<size_t>(indexPath.row());
    // A row outside the list hands the cell null instead of reading past the end.
    cell->setSubjectDetailsModel(model && row < model->items.size() ? model->items[row] : nullptr);
    return cell;
}

std::optional<double> QVSubjectViewController1::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return 115;
}

void QVSubjectViewController1::pageClickStatUpload(std::int64_t rank, const std::string& vid,
                                                   const std::string& cid) {
    QVStatManager::defaultStat().pageviewClick(kPageId, rank, "-", {{"vid", vid}, {"cid", cid}});
}

void QVSubjectViewController1::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    auto row = static_cast<size_t>(indexPath.row());
    if (!model || row >= model->items.size() || !model->items[row]) {
        return;
    }
    const auto& item = *model->items[row];
    // Null both for an album without videos and for one whose first entry is null; the two ways
    // out below deal with that differently.
    const QVSubjectDetailsItemsVideosModel* first =
        item.videos.empty() || !item.videos.front() ? nullptr : item.videos.front().get();
    auto navigation = navigationController();
    // This stored flag picks the way in: when set, the album opens in the player, even without a
    // first video; otherwise the web page is used. Only the player branch uploads the click.
    if (UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey)) {
        // A missing video is reported as "-" here, while the player's data gets an empty text.
        pageClickStatUpload(indexPath.row(), first ? first->gvid : std::string("-"),
                            std::to_string(item.categoryId));
        QVDetailsParameterData data;
        data.cid = item.categoryId;
        data.gvid = first ? first->gvid : std::string();
        data.gaid = item.gaid;
        data.topic_id = tid;
        data.source = item.source;
        data.bucket = model->bucket;
        data.seid = model->seid;
        data.refPageId = kPageId;
        data.type = QVFeedItemContentType::Album;
        auto player = std::make_shared<QVPlayerViewController>();
        player->parameterData = data;
        if (navigation) {
            navigation->pushViewController(player, true);
        }
        return;
    }
    // The web page needs the first video's address; an album without videos has none to open.
    if (!first) {
        return;
    }
    QVWebViewController::showListedAlbum(
        {item.gaid, item.title, item.label, item.image, item.source, item.categoryId, {}}, first->gvid,
        first->url, shared_from_this());
}

void QVSubjectViewController1::scrollViewDidScroll(UIScrollView& scrollView) {
    // These parts exist only after setupContentViews, so scrolling before that is ignored.
    if (!headerImageView || !defaultTableOffset || !subtitleLabel) {
        return;
    }
    double W = *headerWidth;
    double H = *headerHeight;
    // A is how far the visible top lies above row 0. It equals T at rest, falls as the list moves
    // up and exceeds T while the user pulls down.
    double A = -scrollView.contentOffset().y;
    double T = *defaultTableOffset;
    double D = subtitleLabel->frame().size.height;
    // The height below which the picture does not shrink. For W = 375, H is 210.94 and C is
    // 100.94; for W = 320 they are 180 and about 86.1.
    double C = H - W * 110 / 375;
    if (A < T) {
        // While A is above C, the frame's top follows the visible top and the height gives up what
        // was scrolled. With W = 375 and texts and gaps of 65, A = 200 gives h = 135; A = 150
        // would give 85 and is held at 100.94. Below C the frame stops following and scrolls away
        // with the list.
        double a = std::max(A, C);
        double h = std::max(C, a - subtitleOffset - D - tableOffset);
        auto frame = headerImageView->frame();
        headerImageView->setFrame(CGRect{frame.origin.x, -a, frame.size.width, h});
        // Copies whatever the header shows at the moment, blurred or sharp, so that strip and
        // header do not differ when one replaces the other.
        if (smallHeaderImageView->image() != headerImageView->image()) {
            smallHeaderImageView->setImage(headerImageView->image());
        }
        // Converted into the strip's coordinates, the copy keeps the header's horizontal place and
        // size; a y of 0 then pins it to the top while the list moves on.
        auto small = scrollView.convertRectToView(headerImageView->frame(), magicView.get());
        small.origin.y = 0;
        smallHeaderImageView->setFrame(small);
        auto shadow = scrollView.convertRectToView(bottomShadow->frame(), magicView.get());
        // The shadow rises with the header's lower edge and stops at the top of the strip. Its
        // position F also drives the title's fade and movement below.
        shadow.origin.y = std::max(shadow.origin.y, 0.0);
        smallBottomShadow->setFrame(shadow);
        double F = shadow.origin.y;
        double B = magicView->frame().size.height;
        // With B = 64 the title is invisible down to F = 59, half visible at F = 32 and solid at F
        // = 0.
        smallTitleLabel->setAlpha(F < B - 5 ? (B - F) / B : 0);
        auto title = smallTitleLabel->frame();
        // Centres the title in the 44 points under the status bar's 20, then shifts it down by F
        // so that it slides in from below. A title 22 high ends at y = 31.
        title.origin.y = (44 - title.size.height) / 2 + 20 + F;
        smallTitleLabel->setFrame(title);
        // The strip takes over exactly when the header has reached its smallest height; before
        // that the real header is in view.
        magicView->setHidden(h > C);
        return;
    }
    auto insets = scrollView.contentInset();
    insets.top = T;
    scrollView.setContentInset(insets);
    // The whole extra pull goes into the picture, since the texts keep their height. At A = T this
    // gives back H and W; for W = 320, a pull of 45 gives h = 225 and g = 400, and x = -40 keeps
    // it centred.
    double h = A - tableOffset - D - subtitleOffset;
    double g = h * 16 / 9;
    headerImageView->setFrame(CGRect{(W - g) / 2, -A, g, h});
    double limit = W * 100 / 375;
    if (g - W > limit) {
        // One blur runs at a time. Scroll events during it start no other, and the first one after
        // it has finished asks with the radius of that moment.
        if (!processingFlag && blurProcesser) {
            processingFlag = true;
            // The radius grows by 1 for every 5 points of width past the limit. For W = 320 the
            // limit is about 85.3: a pull of 54 makes the picture 416 wide, 96 more than the
            // screen, and (96 - 85.3) / 5 is cut to 2. In the first 5 points the radius is 0,
            // which yields a plain copy.
            blurProcesser->blur(static_cast<int>((g - W - limit) / 5), 7);
        }
    } else if (blurProcesser) {
        // Back under the limit, the sharp picture replaces the last blurred one.
        headerImageView->setImage(blurProcesser->image());
    }
    view()->setNeedsDisplay();
}

void QVSubjectViewController1::imageBlurProcessorDidFinish(const UIImagePtr& blurred) {
    if (headerImageView) {
        headerImageView->setImage(blurred);
    }
    // Lets the next scroll event start a new blur.
    processingFlag = false;
}

void QVSubjectViewController1::imageBlurProcessorDidFail(int) {
    magicView->setHidden(true);
}

void QVSubjectViewController1::setFavor(bool favor) {
    // Flag and button change together here; favorAction reads the flag to choose between adding
    // and removing.
    favorFlag = favor;
    if (auto button = favorButton.lock()) {
        button->setSelected(favor);
    }
}

std::function<void(const Notification&)> QVSubjectViewController1::onMainThread(
    void (QVSubjectViewController1::*handler)(const Notification&)) {
    // Wraps a handler for use as an observer. The notification is copied into the posted closure,
    // because the reference holds only during the call, and the page is locked when the closure
    // runs, so one that went away in between is skipped.
    auto weak = weakSelf();
    return [weak, handler](const Notification& notification) {
        RunLoop::main().post([weak, handler, notification] {
            if (auto self = weak.lock()) {
                ((*self).*handler)(notification);
            }
        });
    };
}

void QVSubjectViewController1::getFavorStatus() {
    auto check = std::make_shared<QVCheckFavorCommand>();
    check->id = tid;
    check->type = QVFeedItemContentType::Subject;
    // Kept before the command is queued, because checkFavorDone accepts only an answer whose
    // object is this very command.
    checkCommand_ = check;
    check->listenForMyCompletion(this, onMainThread(&QVSubjectViewController1::checkFavorDone));
    check->enqueueOperation();
}

void QVSubjectViewController1::checkFavorDone(const Notification& notification) {
    if (!checkCommand_ || notification.object() != checkCommand_) {
        return;
    }
    // Moving the pointer out leaves checkCommand_ null, so a second notification for the same
    // check is turned away above.
    auto check = std::move(checkCommand_);
    const auto* reply = std::any_cast<std::shared_ptr<QVIsFavorRequest_Item>>(&check->results);
    // Only a complete answer whose existing field is 0 counts as a favourite. A failed check, a
    // reply of another type or one without data shows the topic as not a favourite.
    bool favourite = check->status == 1 && reply && *reply && (*reply)->data && (*reply)->data->existing == 0;
    setFavor(favourite);
}

void QVSubjectViewController1::favorAction(UIControl&) {
    // Further taps do nothing until endFavorWait clears the pending command, so an add and a
    // remove from this page cannot overtake each other.
    if (favorCommand_) {
        return;
    }
    // The tap's confirmed answer is newer than whatever a check still under way would say.
    checkCommand_.reset();
    auto& center = NotificationCenter::defaultCenter();
    for (const char* failure : {BaseCommand::kNetworkError, BaseCommand::kLoginRequired}) {
        // Removed first, because each tap comes through here: a second registration would run the
        // failure handler twice and show two toasts.
        center.removeObserver(this, failure);
        center.addObserver(this, failure, nullptr,
                           onMainThread(&QVSubjectViewController1::favorCommandFailed));
    }
    if (favorFlag) {
        auto remove = std::make_shared<QVDisfavorCommand>();
        remove->id = tid;
        remove->type = QVFeedItemContentType::Subject;
        // The command is stored and its observer registered before it is queued below, so even a
        // very quick answer finds both in place.
        favorCommand_ = remove;
        remove->listenForMyCompletion(this, onMainThread(&QVSubjectViewController1::disfavorDone));
    } else {
        auto add = std::make_shared<QVFavorCommand>();
        add->id = tid;
        add->type = QVFeedItemContentType::Subject;
        add->categoryID = "0";
        // The topic can be added before its reply has arrived; the source is then empty.
        add->source = model ? model->source : std::string();
        add->tid = tid;
        favorCommand_ = add;
        add->listenForMyCompletion(this, onMainThread(&QVSubjectViewController1::favorDone));
    }
    favorCommand_->enqueueOperation();
}

void QVSubjectViewController1::endFavorWait(bool adding) {
    // Clears the wait only when the pending command is of the same kind. An answer to a command
    // run again after a login may arrive while nothing, or the opposite command, is pending, and
    // must not end that wait.
    if (isTopicFavorCommand(favorCommand_, tid, adding)) {
        favorCommand_.reset();
    }
}

void QVSubjectViewController1::favorDone(const Notification& notification) {
    auto add = notification.objectAs<BaseCommand>();
    // Commands for another topic or of another kind are ignored here, before they can change the
    // button or show a toast.
    if (!isTopicFavorCommand(add, tid, true)) {
        return;
    }
    endFavorWait(true);
    const auto* reply = std::any_cast<std::shared_ptr<QVAddFavorRequest_Item>>(&add->results);
    auto code = add->status == 1 && reply && *reply ? (*reply)->code : std::nullopt;
    // Both codes count as added. A failed command or a reply without a code leaves code empty,
    // which equals neither text, so the failure toast appears and the button stays as it was.
    bool done = code == "0" || code == "20001";
    if (done) {
        setFavor(true);
    }
    showToastMessage(done ? "已收藏" : "收藏失败", view(), 2);
}

void QVSubjectViewController1::disfavorDone(const Notification& notification) {
    auto remove = notification.objectAs<BaseCommand>();
    if (!isTopicFavorCommand(remove, tid, false)) {
        return;
    }
    endFavorWait(false);
    const auto* reply = std::any_cast<std::shared_ptr<QVDeleteFavorRequest_Item>>(&remove->results);
    // Removing accepts the single code "0"; after anything else the topic remains marked as a
    // favourite.
    bool done = remove->status == 1 && reply && *reply && (*reply)->code == "0";
    if (done) {
        setFavor(false);
    }
    showToastMessage(done ? "取消收藏" : "取消失败", view(), 2);
}

void QVSubjectViewController1::favorCommandFailed(const Notification& notification) {
    // Both names carry a copy of the failed command as object.
    auto failed = notification.objectAs<BaseCommand>();
    // The same two names can announce any command's failure, so the direction is worked out from
    // the command, and one that is neither this topic's add nor its remove is left alone.
    bool adding = isTopicFavorCommand(failed, tid, true);
    if (!adding && !isTopicFavorCommand(failed, tid, false)) {
        return;
    }
    // The wait also ends after a refused login, so the button can be tapped again if the user
    // gives up logging in. favorDone and disfavorDone do not depend on a pending command, so they
    // still accept the later answer.
    endFavorWait(adding);
    // A refused login brings up the login screen, which tells the user more than a toast would; the login
    // screen runs the command again once the user has logged in, and its answer then sets the button.
    if (notification.name() == BaseCommand::kNetworkError) {
        showToastMessage(adding ? "收藏失败" : "取消失败", view(), 2);
    }
}

void QVSubjectViewController1::shareAction(UIControl&) {
    // The share needs the topic's texts, which only its reply brings.
    if (!model) {
        return;
    }
    QVShareReportItem report;
    report.id = tid;
    report.type = 4;
    report.cid = 0;
    report.bucket = model->bucket;
    report.source = model->source;
    report.tid = tid;
    // The report goes out when the share panel opens, before a platform is chosen, so it does not
    // mean that a share succeeded.
    QVShareReportModel::shared().report(report);
    // The panel and its delegate link are made at the first tap and kept for later ones.
    if (!shareView) {
        shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
        auto self = weakSelf().lock();
        shareView->setDelegate(std::shared_ptr<QVShareContainerViewDelegate>(
            self, static_cast<QVShareContainerViewDelegate*>(this)));
    }
    shareView->shareShow(view(), true);
}

void QVSubjectViewController1::chooseSharePlatform(int shareType) {
    if (!model) {
        return;
    }
    std::string title = model->title;
    // Type 5 gets a text made from the title in place of the topic's description.
    std::string description =
        shareType == 5 ? QVShareContainerView::getRankShareStr(title, true) : model->description;
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    std::string link = (hosts ? hosts->share : std::string()) + "/tovik/share?id=" + tid + "&type=4";
    std::string address = model->image;
    auto weak = weakSelf();
    // The texts are copied into the closure, so a later reply that replaces the model cannot
    // change a share under way. The page is held weakly until the picture is there; if it has
    // closed by then, nothing is shared.
    DispatchQueue::global().async([weak, address, shareType, title, description, link] {
        ImageLoader::sharedLoader()->imageForUrl(
            address, [weak, shareType, title, description, link](UIImagePtr image, const std::string&) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A picture that could not be loaded does not stop the share; the fallback image
                // takes its place. The page is passed twice, as itself and as the delegate that
                // hears the result.
                QVAuthorizeCoordinator::share(
                    shareType, title, description, link, image ? image : shareFallbackImage(), self,
                    std::shared_ptr<QVShareDelegate>(self, static_cast<QVShareDelegate*>(self.get())));
            });
    });
}

void QVSubjectViewController1::shareCompleteWithResult(bool success) {
    showToastMessage(success ? "分享成功" : "分享失败", view(), 1.5);
}

void QVSubjectViewController1::appNotInstalledForShareType(int shareType) {
    showToastMessage("抱歉，您未安装" + topicShareAppName(shareType) + "客户端", view(), 1.5);
}

void QVSubjectViewController1::appNotSupportedForShareType(int shareType) {
    // Takes the app's name from the same helper as the message for a missing app, so both name the
    // same app for a given type.
    showToastMessage("当前" + topicShareAppName(shareType) + "版本过低，暂不能支持分享", view(), 1.5);
}
