/*
 * Builds the search page and moves it between typing, voice input and results. Opening pushes a
 * controller whose loadView creates the root view; that view lays out its parts and publishes the
 * bar and the content area through weak references, by which the strip and the suggestion rows
 * reach them. Notifications drive what follows: the keyboard's frame moves the strip, a result
 * message sets the controller's flag, and a touched result opens a web page. Leaving clears the
 * page reference before the navigation pops, and the destructors then unregister the observers.
 */
#include "Scenes/Search/QVSearchView.h"

#include <nlohmann/json.hpp>

#include "App/API/QVLocationManager.h"
#include "App/QVRevealViewController.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchHistoryView.h"
#include "Scenes/Search/QVSearchResultCell.h"
#include "Scenes/Search/QVSearchResultView.h"
#include "Scenes/Search/QVSearchSiriView.h"
#include "Scenes/Search/QVSearchSuggestView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

// Set by showSearchPage() and cleared by hideSearchPage() or the controller's destructor. It does
// not own the page, so lock it and check the result at each use.
std::weak_ptr<QVSearchView>& currentSearchView() {
    static std::weak_ptr<QVSearchView> view;
    return view;
}

// Characters outside the set become percent escapes of their bytes: "a b" turns into "a%20b".
std::string searchQueryKeyword(const std::string& keyword) {
    return addingPercentEncoding(keyword, CharacterSet::URLQueryAllowedCharacterSet());
}

// Returns null if there is no key window, if its root is not the side-menu container, or if the
// container's content is not a navigation controller. Callers have to check.
std::shared_ptr<UINavigationController> searchContentNavigation() {
    auto window = UIWindow::keyWindow();
    auto reveal =
        window ? std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController()) : nullptr;
    return reveal ? std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController)
                  : nullptr;
}

QVSearchContentView::QVSearchContentView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

// build() calls shared_from_this(), so it has to wait until a shared_ptr owns the view.
std::shared_ptr<QVSearchMenuView> QVSearchMenuView::create(const CGRect& frame) {
    auto menu = std::make_shared<QVSearchMenuView>(frame);
    menu->build();
    return menu;
}

QVSearchMenuView::QVSearchMenuView(const CGRect& frame) : UIView(frame) {}

void QVSearchMenuView::build() {
    setBackgroundColor(UIColor::whiteColor());
    siriButton = UIButton::buttonWithType(UIButtonType::Custom);
    siriButton->setImage(imageWithName("recordVoiceImage"), UIControlStateNormal);
    siriButton->setImage(imageWithName("recordVoiceImage"), UIControlStateHighlighted);
    siriButton->accessibilityLabel = "recordVoiceImage";
    std::weak_ptr<QVSearchMenuView> weak = std::static_pointer_cast<QVSearchMenuView>(shared_from_this());
    siriButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->siriAction();
            }
        },
        UIControlEventTouchUpInside, "siriAction");
    addSubview(siriButton);
    auto self = shared_from_this();
    mas_makeConstraints(siriButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.top().equalTo(mas_top(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(mas_height(self));
    });
}

void QVSearchMenuView::siriAction() {
    auto bar = currentSearchBarView().lock();
    // Checked before the event is counted, so a tap without a search field is neither recorded nor
    // opens voice search.
    if (!bar || !bar->searchField) {
        return;
    }
    bar->searchField->setText("");
    if (bar->searchField->rightView) {
        bar->searchField->rightView->setHidden(true);
    }
    MobClick::event("search_voice");
    showVoiceSearch();
}

void QVSearchMenuView::closeAction() {
    hideSearchPage();
}

// The point and the button's frame are both in this view's coordinates, so no conversion is
// needed. Before build() has made the button, no point counts as inside.
bool QVSearchMenuView::pointInside(const CGPoint& point) const {
    return siriButton && CGRectContainsPoint(siriButton->frame(), point);
}

std::shared_ptr<QVSearchView> QVSearchView::create(const CGRect& frame) {
    auto view = std::make_shared<QVSearchView>(frame);
    view->build();
    return view;
}

QVSearchView::QVSearchView(const CGRect& frame) : UIView(frame) {}

// The observer was registered under this address, so it has to be removed before the address can
// be reused by another object.
QVSearchView::~QVSearchView() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QVSearchView::build() {
    auto self = std::static_pointer_cast<QVSearchView>(shared_from_this());
    setBackgroundColor(UIColor::whiteColor());
    statusBackground = std::make_shared<UIView>();
    statusBackground->setBackgroundColor(UIColor::whiteColor());
    searchBarView = QVSearchBarView::create(CGRectZero);
    // Stored weakly: the page stays the owner, and the reference empties by itself once the page
    // lets go of the bar.
    currentSearchBarView() = searchBarView;
    searchContentView = std::make_shared<QVSearchContentView>();
    currentSearchContentView() = searchContentView;
    searchMenuView = QVSearchMenuView::create();
    searchMenuView->setUserInteractionEnabled(true);
    addSubview(searchBarView);
    addSubview(searchContentView);
    addSubview(searchMenuView);
    addSubview(statusBackground);
    // The bar also starts at y 0, so this white band covers the top 20 of its 64 points and has to
    // stay in front.
    bringSubviewToFront(statusBackground);

    double width = bounds().size.width;
    double height = bounds().size.height;
    searchBarView->setFrame({0, 0, width, 64});
    // The content area fills the room between the bar and 48 points kept at the bottom. On a 320
    // by 568 page it is 568 - 64 - 48 = 456 high and ends at y 520; the strip is then 320 / 8.4,
    // about 38 points high.
    searchContentView->setFrame({0, 64, width, height - 64 - 48});
    mas_makeConstraints(searchMenuView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(UIScreen::mainScreen().bounds().size.width / 8.4);
    });
    // Made by hand and kept in a member, unlike the strip's other constraints, because
    // keyboardFrameChanged() changes its constant. Zero rests the strip on the page's bottom and a
    // negative value lifts it.
    menuAnimationConstraint = NSLayoutConstraint::constraintWithItem(
        searchMenuView, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, self, NSLayoutAttribute::Bottom,
        1, 0);
    addConstraint(menuAnimationConstraint);
    mas_makeConstraints(statusBackground, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.height().equalTo(20.0);
    });

    QVSearchHistoryView::showInView(searchContentView);

    // The notification center keeps the handler. A strong capture would keep the page alive, and
    // the destructor that unregisters the handler would not run.
    std::weak_ptr<QVSearchView> weak = self;
    NotificationCenter::defaultCenter().addObserver(this, UIKeyboardWillChangeFrameNotification, {},
                                                    [weak](const Notification& note) {
                                                        if (auto view = weak.lock()) {
                                                            view->keyboardFrameChanged(note);
                                                        }
                                                    });
}

void QVSearchView::show() {
    showSearchPage();
}

void QVSearchView::hide() {
    hideSearchPage();
}

// The three views stay hidden until siriCompleteWithText() receives a text, be it empty or not.
void QVSearchView::prepareForSiriView() {
    searchBarView->searchField->resignFirstResponder();
    searchBarView->setHidden(true);
    searchContentView->setHidden(true);
    searchMenuView->setHidden(true);
}

void QVSearchView::siriCompleteWithText(const std::optional<std::string>& text) {
    if (!text) {
        return;
    }
    double width = bounds().size.width;
    double height = bounds().size.height;
    if (!text->empty()) {
        searchBarView->setHidden(false);
        searchContentView->setHidden(false);
        searchMenuView->setHidden(false);
        searchBarView->setFrame({0, 0, width, 64});
        // No room is kept at the bottom this time: on a 568-point page the content is 504 high
        // instead of the 456 set by build().
        searchContentView->setFrame({0, 64, width, height - 64});
        QVSearchHistoryManager::shared().addKeyword(*text);
        DispatchQueue::main().async([] { QVSearchSuggestView::hideStep(); });
        searchBarView->cancleSuggestRequest();
        QVSearchHistoryView::hideForView();
        QVSearchResultView::showInView(searchContentView, *text);
        statQuery(*text);
        return;
    }
    // An empty text brings the typing page back by sliding it up from below. On a 568-point page
    // the bar starts at y 568 and ends at 0, while the content starts at 632 and ends at 64, so
    // the two move together.
    searchBarView->setFrame({0, height, width, 64});
    searchContentView->setFrame({0, height + 64, width, height - 64 - 48});
    searchBarView->setHidden(false);
    searchContentView->setHidden(false);
    searchMenuView->setHidden(false);
    QVSearchHistoryView::showInView(searchContentView);
    // The blocks hold their own references to the views, and the completion holds a copy of the
    // text, since they can run after this call has returned. The bar gets the empty text when the
    // slide has ended.
    auto bar = searchBarView;
    auto content = searchContentView;
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionCurveEaseInOut,
        [bar, content, width, height] {
            bar->setFrame({0, 0, width, 64});
            content->setFrame({0, 64, width, height - 64});
        },
        [bar, text](bool) { bar->siriRecognizeText(text); });
}

// Differs from the record of a tapped suggestion: "input" is "1" instead of "3", and there is no
// "pos".
void QVSearchView::statQuery(const std::string& keyword) {
    QVStatManager::defaultStat().sendStat({{"kw", searchQueryKeyword(keyword)}, {"sa", "0"}, {"input", "1"}},
                                          4, false);
}

void QVSearchView::keyboardFrameChanged(const Notification& notification) {
    auto end = UIKeyboard::rectFromUserInfo(notification.userInfo(), UIKeyboardFrameEndUserInfoKey);
    if (!end) {
        return;
    }
    double duration = notification.userInfo().value(UIKeyboardAnimationDurationUserInfoKey, 0.25);
    auto frame = convertRectFromView(*end, nullptr);
    // A keyboard whose top edge lies above the screen's bottom is showing, so the strip rises by
    // its height. On a 568-point screen a 216-point keyboard has its top at 352, which gives -216;
    // once it has slid out its top is at 568, which gives 0.
    double constant = frame.origin.y < UIScreen::mainScreen().bounds().size.height ? -end->size.height : 0;
    auto self = shared_from_this();
    // Changing the constant alone would make the strip jump at the next layout pass; laying out
    // inside the block is what animates it. The captured self keeps the page alive until the block
    // has run.
    UIView::animateWithDuration(duration, [self, this, constant] {
        menuAnimationConstraint->setConstant(constant);
        layoutIfNeeded();
    });
}

QVSearchViewController::~QVSearchViewController() {
    // Asking for view() would load a view that was not there yet, so the loaded state is tested
    // first.
    auto loaded = isViewLoaded() ? view() : nullptr;
    auto shown = currentSearchView().lock();
    // A newer page may already have taken over the reference. It is cleared if it is empty or
    // still names this controller's view, and left alone otherwise.
    if (!shown || shown == loaded) {
        currentSearchView().reset();
    }
    if (auto siri = currentSiriView()) {
        siri->stop();
        siri->removeFromSuperview();
    }
    if (auto page = std::dynamic_pointer_cast<QVSearchView>(loaded)) {
        page->searchBarView->unregisterTextChangeObserver();
    }
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The view needs its real size at creation, because build() computes the frames of the bar and the
// content from bounds().
void QVSearchViewController::loadView() {
    setView(QVSearchView::create(UIScreen::mainScreen().bounds()));
}

void QVSearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    std::weak_ptr<QVSearchViewController> weak =
        std::static_pointer_cast<QVSearchViewController>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QVSearchResultView::kHasResultNotification, {},
                       [weak](const Notification& note) {
                           if (auto self = weak.lock()) {
                               self->refreshSearchResult(note);
                           }
                       });
    center.addObserver(this, QVSearchResultCell::kWebViewNotification, {}, [weak](const Notification& note) {
        if (auto self = weak.lock()) {
            self->onResultCellTouched(note);
        }
    });
    // UIKit's own delegate refuses the swipe-back gesture while the navigation bar is hidden.
    // Without a delegate the gesture keeps working on this page.
    if (auto navigation = navigationController();
        navigation && navigation->interactivePopGestureRecognizer()) {
        navigation->interactivePopGestureRecognizer()->delegate.reset();
    }
}

void QVSearchViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    if (navigation) {
        navigation->setNavigationBarHidden(true, false);
    }
    automaticallyAdjustsScrollViewInsets = false;
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    auto& location = QVLocationManager::sharedInstance();
    // The city is requested while no location is known, so later appearances do not ask again once
    // there is one.
    if (!location.location) {
        location.requestCityInfo();
    }
    if (auto bar = currentSearchBarView().lock()) {
        bar->setupLayout();
    }
    // Results left on the page are refreshed when it comes back, for example after the web page
    // pushed by onResultCellTouched() is closed.
    if (auto results = QVSearchResultView::current()) {
        results->refresh();
    }
    if (navigation) {
        navigation->setNavigationBarHidden(true, false);
    }
    if (hasResult) {
        QVStatManager::defaultStat().pageviewStart(QVSearchResultView::kPageIdResult, "-", "3");
    }
}

void QVSearchViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    MobClick::endLogPageView("Mob_search_result");
}

// A null parent means the page is leaving its container. Restoring the bar here also covers the
// swipe back, which does not pass through hideSearchPage(). The call comes before the removal, so
// the navigation controller can still be reached.
void QVSearchViewController::willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
    UIViewController::willMoveToParentViewController(parent);
    if (parent) {
        return;
    }
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
    }
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
}

// The notification's object is a string: "1" sets the flag and "0" clears it. Any other text, or
// no string at all, leaves it as it was.
void QVSearchViewController::refreshSearchResult(const Notification& notification) {
    auto text = notification.objectAs<std::string>();
    if (!text) {
        return;
    }
    if (*text == "1") {
        hasResult = true;
    } else if (*text == "0") {
        hasResult = false;
    }
}

void QVSearchViewController::onResultCellTouched(const Notification& notification) {
    auto info = notification.objectAs<nlohmann::json>();
    // value() throws on JSON that is not an object, hence the type check. A missing title or url
    // merely becomes an empty string.
    if (!info || !info->is_object()) {
        return;
    }
    auto web = std::make_shared<QVWebViewController>();
    web->setTitle(info->value("title", std::string()));
    web->url = info->value("url", std::string());
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}

// Without the side-menu container's navigation, the new controller is dropped here and nothing
// else changes.
void showSearchPage() {
    auto page = std::make_shared<QVSearchViewController>();
    auto navigation = searchContentNavigation();
    if (!navigation) {
        return;
    }
    navigation->pushViewController(page, true);
    navigation->setNavigationBarHidden(true, true);
    // Calling view() loads the view if the push has not done so yet. The reference is set after
    // that, so code running during build() cannot find the new page through it.
    currentSearchView() = std::dynamic_pointer_cast<QVSearchView>(page->view());
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
}

// Popping to the root also removes a web page opened on top of the search. The reference and the
// keyboard are dealt with first, so this happens even if no navigation controller is found.
void hideSearchPage() {
    currentSearchView().reset();
    if (auto bar = currentSearchBarView().lock()) {
        bar->searchField->resignFirstResponder();
    }
    if (auto navigation = searchContentNavigation()) {
        navigation->setNavigationBarHidden(false, true);
        navigation->popToRootViewControllerAnimated(true);
    }
}
