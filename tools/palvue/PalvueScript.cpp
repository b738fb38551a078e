/*
 * Runs a text script against the live app, one command a line, on the main run loop. Each line
 * goes from run to runCommand, which looks the word up in a table of member functions; "expect"
 * goes on through runExpect to a second table of checks. Free helpers find views, read players and
 * question the devserver, the engine and the store file. After each step, and between slices of
 * waiting, observe gathers screen changes, player states and vanished messages, which later checks
 * read and clear. Failures travel back as a reason string, and the first one ends the script.
 */
#include "tools/palvue/PalvueScript.h"
#include "tools/palvue/PalvuePictures.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVUserSession.h"
#include "App/API/QVWhetherReadModel.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "Scenes/History/QVEditableViewController.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVMovieViewController.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "Scenes/SideBar/UserSettingView.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/sdk/IFlySpeech.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/security/SecureStore.h"
#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/MBProgressHUDHistory.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIViewControllerPreviewing.h"
#include "platform/uikit/UIWindow.h"
#include "platform/webview/PageWebView.h"
#include "stream/QVVRNStatManager.h"

namespace {

// Gives the text a person could read from this one view, without looking at its subviews. A view
// of another kind, a text view included, gives an empty string. A secure text field does too, so a
// script cannot match what was typed into a password field, though it can still find the field by
// its accessibility label.
std::string shownText(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view)) {
        // Search titles mark their matched words with U+0001 and U+0002, which take no room on screen.
        auto text = label->text();
        // The marks must go before any comparison: a title stored as a mark, "ab", a mark and "cd"
        // would otherwise never equal the "abcd" a script names.
        std::erase_if(text, [](char c) { return c == '\x01' || c == '\x02'; });
        return text;
    }
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        return button->currentTitle();
    }
    if (auto* field = dynamic_cast<const UITextField*>(&view); field && !field->secureTextEntry) {
        return field->text();
    }
    if (auto* page = dynamic_cast<const PageWebView*>(&view)) {
        return page->shownPageText();
    }
    return {};
}

// Walks from the view up through its superviews, since a view inside a hidden or faded parent is
// not seen either. Each alpha is tested alone and not multiplied with the others, so a half-clear
// view in a half-clear parent still counts as shown. Being covered by another view or lying
// outside the window is not looked at; the tap helpers find that out by hit testing.
bool isShown(const std::shared_ptr<UIView>& view) {
    for (auto v = view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0.01) {
            return false;
        }
    }
    return true;
}

// A backslash and "n" in the script stand for a line break of a text on more than one line.
std::string withLineBreaks(std::string text) {
    // Each replacement turns two characters into one, so the search goes on one past the new line
    // break. The script text a\nb, four characters long, becomes three: "a", a line break and "b".
    for (auto at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
        text.replace(at, 2, "\n");
    }
    return text;
}

// How a view's text is compared with the one a script names.
enum class TextMatch { Whole, Part };

// A whole match also accepts the accessibility label, which is how a script names a control that
// shows only a picture. A part match looks at shown text alone. An empty label would match each
// view without text in a whole match, and everything in a part match, so callers turn empty words
// away first.
bool textMatches(const UIView& view, const std::string& label, TextMatch match) {
    if (match == TextMatch::Part) {
        return shownText(view).find(label) != std::string::npos;
    }
    return view.accessibilityLabel == label || shownText(view) == label;
}

// Searches depth first and tests a view only after its subviews, so the innermost match is
// returned: for a button whose inner label shows the same title, that is the label. With shownOnly
// false, hidden and faded views match as well, which controlUnderFadedBars needs to find a control
// before it can be seen.
std::shared_ptr<UIView> findIn(const std::shared_ptr<UIView>& root, const std::string& label,
                               TextMatch match = TextMatch::Whole, bool shownOnly = true) {
    // The topmost match wins: later subviews lie above earlier ones.
    const auto& subviews = root->subviews();
    // Going backwards through the subviews makes the first match the one drawn last among its
    // siblings. Forward order could return a view on a page that another page now covers.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = findIn(*it, label, match, shownOnly)) {
            return found;
        }
    }
    // The test of being shown is made on the candidate and not on the way down, so a hidden branch
    // is still walked through, and its views are then refused one by one because isShown climbs
    // back to the hidden parent.
    if ((!shownOnly || isShown(root)) && textMatches(*root, label, match)) {
        return root;
    }
    return nullptr;
}

// A segmented control on screen with a segment titled `title`, and that segment's index.
std::pair<std::shared_ptr<UISegmentedControl>, std::size_t> findSegment(const std::shared_ptr<UIView>& root,
                                                                        const std::string& title) {
    // Segments are no views that findIn could match, so they have a search of their own. It runs
    // in the same topmost-first order and hands back the control with the index, from which runTap
    // works out where the finger goes. The first member of the pair is null when nothing was
    // found, and the index then means nothing.
    const auto& subviews = root->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = findSegment(*it, title); found.first) {
            return found;
        }
    }
    if (auto control = std::dynamic_pointer_cast<UISegmentedControl>(root); control && isShown(control)) {
        for (std::size_t i = 0; i < control->numberOfSegments(); ++i) {
            if (control->titleForSegmentAtIndex(i) == title) {
                return {control, i};
            }
        }
    }
    return {nullptr, 0};
}

// Follows the controllers down to the one a person sees. Something presented is asked for first at
// each level, since it covers whatever presented it; then a side-menu container leads to its
// content and a navigation stack to its top page. An example path: the reveal container, its
// navigation controller, the top page, a picker that page presents, and the picker is the answer.
std::shared_ptr<UIViewController> topOf(std::shared_ptr<UIViewController> controller) {
    while (controller) {
        if (auto presented = controller->presentedViewController()) {
            controller = presented;
            continue;
        }
        if (auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(controller)) {
            // A container that has no content yet is itself the answer, as is a navigation
            // controller with an empty stack below, so callers get null only when there was no
            // root controller at all.
            if (!reveal->contentViewController) {
                return reveal;
            }
            controller = reveal->contentViewController;
            continue;
        }
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
            auto top = navigation->topViewController();
            if (!top) {
                return navigation;
            }
            // What the top page presents is followed by going round the loop again rather than
            // returned at once, because it may be a navigation controller with pages of its own.
            if (top->presentedViewController()) {
                controller = top->presentedViewController();
                continue;
            }
            return top;
        }
        return controller;
    }
    return nullptr;
}

// Bar buttons live in navigation items, not in the view tree.
std::shared_ptr<UIButton> findBarButton(const std::string& label) {
    // Looks only at the visible screen's own navigation item, left buttons before right ones, and
    // only at items whose custom view is a button. Runs after the search of the view tree in
    // runTap, so a view in the page with the same title comes first.
    auto screen = PalvueScript::visibleScreen();
    if (!screen) {
        return nullptr;
    }
    auto item = screen->navigationItem();
    for (const auto* items : {&item->leftBarButtonItems, &item->rightBarButtonItems}) {
        for (const auto& barItem : *items) {
            auto button = std::dynamic_pointer_cast<UIButton>(barItem->customView);
            if (button && (button->accessibilityLabel == label || button->currentTitle() == label)) {
                return button;
            }
        }
    }
    return nullptr;
}

// The class name, followed by the title in quotes when there is one, taken from the controller and
// else from its navigation item. reportScreenChange compares these texts to notice a change, so a
// title that arrives late is reported as a new screen line even though the class stays the same.
std::string describeScreen(const std::shared_ptr<UIViewController>& controller) {
    if (!controller) {
        return "none";
    }
    std::string text = controller->className();
    auto title = controller->title();
    if (title.empty()) {
        title = controller->navigationItem()->title;
    }
    if (!title.empty()) {
        text += " \"" + title + "\"";
    }
    return text;
}

// What `controller` presented itself; its pages also answer with what their stack's container presented.
std::shared_ptr<UIViewController> presentedBy(const std::shared_ptr<UIViewController>& controller) {
    // Only the true presenter counts. Without the comparison, one presented screen would be
    // printed once for each page of the stack in the screen dump.
    auto presented = controller->presentedViewController();
    return presented && presented->presentingViewController() == controller ? presented : nullptr;
}

// Writes one controller and, indented by two spaces a level, what it contains and presents. The
// three branches each end their own first line, since describeScreen leaves it open for the menu
// state of a reveal container. Each nested call gets a greater depth, which keeps children to the
// right of the heading they stand under.
void stackLines(const std::shared_ptr<UIViewController>& controller, int depth, std::ostringstream& out) {
    if (!controller) {
        return;
    }
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out << indent << describeScreen(controller);
    if (auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(controller)) {
        // The content's horizontal offset tells how far it has been pushed aside for the menu,
        // which shows a half-finished slide that the words open and closed do not.
        double x =
            reveal->contentViewController ? reveal->contentViewController->view()->frame().origin.x : 0;
        out << " menu "
            << (reveal->menuShowed    ? "open"
                : reveal->showingMenu ? "revealing"
                                      : "closed")
            << " content x " << x << "\n";
        if (reveal->menuViewController) {
            out << indent << "  menu: " << describeScreen(reveal->menuViewController) << "\n";
        }
        if (reveal->contentViewController) {
            out << indent << "  content:\n";
            stackLines(reveal->contentViewController, depth + 2, out);
        }
    } else if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
        out << "\n";
        for (const auto& page : navigation->viewControllers()) {
            out << indent << "  - " << describeScreen(page) << "\n";
            if (auto presented = presentedBy(page)) {
                out << indent << "    presents:\n";
                stackLines(presented, depth + 3, out);
            }
        }
    } else {
        out << "\n";
    }
    // For a navigation controller this step is left out here, because its branch has already
    // printed what each page presents.
    if (auto presented = presentedBy(controller);
        presented && !std::dynamic_pointer_cast<UINavigationController>(controller)) {
        out << indent << "  presents:\n";
        stackLines(presented, depth + 2, out);
    }
}

// The play page's controls that show no text, by the name a script gives them; "video" is the picture,
// where a tap shows or hides the bars.
std::shared_ptr<UIView> playPageControl(const QVPlayerViewController& page, const std::string& name) {
    // Maps a script's word to a control without touching it. Null stands both for a word that is
    // not known and for a control the page has not made yet, and runPress answers both with the
    // same list of words. The words that need the bottom bar come last, after one common test that
    // the bar exists.
    if (name == "video") {
        return page.gestureView;
    }
    if (name == "back") {
        // The full size has a back button of its own in the top bar.
        return page.backButton && isShown(page.backButton) ? page.backButton
               : page.topView                              ? page.topView->backButton
                                                           : nullptr;
    }
    if (name == "lock") {
        return page.lockButton;
    }
    if (name == "download") {
        return page.bottomFunctionView ? page.bottomFunctionView->downloadButton : nullptr;
    }
    if (name == "share") {
        return page.bottomFunctionView ? page.bottomFunctionView->shareButton : nullptr;
    }
    if (name == "favourite") {
        return page.bottomFunctionView ? page.bottomFunctionView->collectButton : nullptr;
    }
    if (name == "more") {
        return page.topView ? page.topView->moreButton : nullptr;
    }
    if (!page.bottomView) {
        return nullptr;
    }
    if (name == "rotate") {
        return page.bottomView->rotateButton;
    }
    if (name == "play") {
        return page.bottomView->playPauseButton;
    }
    if (name == "next") {
        return page.bottomView->nextEpisodeButton;
    }
    return nullptr;
}

// Null when the visible screen is no play page, and also when the page has no player yet. Both
// helpers ask for the screen afresh at each call, so a player on a page that has since been
// covered is no longer found.
std::shared_ptr<OvPlayer> visiblePlayer() {
    auto page = std::dynamic_pointer_cast<QVPlayerViewController>(PalvueScript::visibleScreen());
    return page ? page->player : nullptr;
}

// The movie player of the live movie page on screen.
QVMoviePlayerControllerPtr visibleMoviePlayer() {
    auto page = std::dynamic_pointer_cast<QVMovieViewController>(PalvueScript::visibleScreen());
    return page ? page->player() : nullptr;
}

// The state (1 playing) and played seconds of the player on screen, on the play page or the movie page.
struct ShownPlayer {
    std::uint64_t state = 0;
    double played = 0;
};

std::string joinedStates(const std::vector<std::uint64_t>& states) {
    std::string text;
    for (auto state : states) {
        text += (text.empty() ? "" : " ") + std::to_string(state);
    }
    return text.empty() ? "no state" : text;
}

// The play page is asked first and the movie page second. An empty result means neither has a
// player on screen, which is a different answer from a player in state 0, and expectPlayer reports
// it in other words.
std::optional<ShownPlayer> shownPlayer() {
    if (auto player = visiblePlayer()) {
        return ShownPlayer{player->state(), player->timePlayed()};
    }
    if (auto movie = visibleMoviePlayer()) {
        return ShownPlayer{static_cast<std::uint64_t>(movie->playbackState()), movie->currentPlaybackTime()};
    }
    return std::nullopt;
}

struct NamedOrientation {
    const char* name;
    UIDeviceOrientation orientation;
};
// The one list of orientation words: runRotate reads it from name to value and orientationName
// from value to name, so a word accepted by the command is also the word the check compares with.
constexpr NamedOrientation kOrientations[] = {{"portrait", UIDeviceOrientation::Portrait},
                                              {"landscape-left", UIDeviceOrientation::LandscapeLeft},
                                              {"landscape-right", UIDeviceOrientation::LandscapeRight}};

std::string orientationName(UIDeviceOrientation orientation) {
    for (const auto& named : kOrientations) {
        if (named.orientation == orientation) {
            return named.name;
        }
    }
    // An orientation outside the list is given as its number, so a failed check can still say
    // where the device stands.
    return std::to_string(static_cast<int>(orientation));
}

// A finger on the middle of the view; false when something else takes it.
bool tapView(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view,
             std::string& reason) {
    auto bounds = view->bounds();
    // A null target view stands for window coordinates, which is what the injector takes.
    auto center = view->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr);
    auto landed = UITouchInjector::tapAt(window, center);
    // A label inside a cell hands the finger to the cell or to another view of the same cell; anything
    // unrelated covers the view.
    std::shared_ptr<UIView> cell;
    for (auto v = view; v && !cell; v = v->superview()) {
        if (std::dynamic_pointer_cast<UITableViewCell>(v)) {
            cell = v;
        }
    }
    // Four landings count as a hit: the view itself, a view that holds it, a view inside it, and
    // any view in the same table cell. The null test has to stay first, because the others ask
    // landed for its place in the tree. A label usually lets the finger fall through to its
    // parent, which is why a holder is accepted.
    if (!landed ||
        !(landed == view || view->isDescendantOfView(landed.get()) ||
          landed->isDescendantOfView(view.get()) || (cell && landed->isDescendantOfView(cell.get())))) {
        reason = "the finger landed on " + (landed ? landed->className() : std::string("nothing"));
        return false;
    }
    // The pause lets the app act on the tap before the next step looks. A refused tap returns
    // without it.
    RunLoop::main().runFor(UITouchInjector::kTapPause);
    return true;
}

// On the play page and the movie page the bars fade out after a while: a person taps the video to bring
// back a control they hold, and waits for the fade to end. The control, once it takes a finger; else none.
std::shared_ptr<UIView> controlUnderFadedBars(const std::shared_ptr<UIWindow>& window,
                                              const std::string& label) {
    auto page = std::dynamic_pointer_cast<QVPlayerViewController>(PalvueScript::visibleScreen());
    auto movie = page ? nullptr : visibleMoviePlayer();
    // The movie player is looked up only when there is no play page, so at most one of the two is
    // set. With neither on screen the video stays null and the function gives up at once, which
    // keeps a tap on other pages from waiting here.
    std::shared_ptr<UIView> video = page ? page->gestureView : movie ? movie->gestureView : nullptr;
    auto screen = PalvueScript::visibleScreen();
    if (!video || !screen || !screen->isViewLoaded()) {
        return nullptr;
    }
    // Hidden views are included, since the control sought is one whose bar has faded. If the page
    // holds no such control at all, the answer is null without any wait, and runTap goes on to bar
    // buttons and segments.
    auto control = findIn(screen->view(), label, TextMatch::Whole, false);
    if (!control || control == video) {
        return nullptr;
    }
    // Stricter than the landing rule in tapView: the hit must be the control or something inside
    // it, as a parent taking the finger would mean that the control is still fading. It uses
    // hitTest, which asks where a finger would land without sending one, so it can be repeated
    // freely.
    auto takesFinger = [&] {
        if (!isShown(control)) {
            return false;
        }
        auto bounds = control->bounds();
        auto center = control->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr);
        auto landed = window->hitTest(center);
        return landed && (landed == control || landed->isDescendantOfView(control.get()));
    };
    // The video is tapped only while the bars are hidden: a tap while they fade in or stand shown hides them
    // again. On a loaded machine a fade and the bars' own hide timer can both pass between two looks, so this
    // keeps looking until the control takes the finger or the time is up.
    auto barsHidden = [&] { return page ? page->bTopBottomHidden : !takesFinger(); };
    // Measured by the wall clock and not by run-loop time, unlike the waits inside the loop. A
    // round takes up to 1 s of looking and, after a tap, up to 5 s more, so the last round may end
    // a little after the 30 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (RunLoop::main().runUntil(takesFinger, 1)) {
            return control;
        }
        if (barsHidden()) {
            std::string ignored;
            tapView(window, video, ignored);
            if (RunLoop::main().runUntil(takesFinger, 5)) {
                return control;
            }
        }
    }
    return nullptr;
}

// Returns the first web view that is shown, testing a view before its subviews and taking subviews
// from the back to the front. That is the reverse of findIn's order and matters only when two web
// views are shown together.
std::shared_ptr<PageWebView> shownPageView(const std::shared_ptr<UIView>& root) {
    if (auto page = std::dynamic_pointer_cast<PageWebView>(root); page && isShown(page)) {
        return page;
    }
    for (const auto& subview : root->subviews()) {
        if (auto page = shownPageView(subview)) {
            return page;
        }
    }
    return nullptr;
}

// Waits for the web page on screen to end its load, then checks its title.
bool pageTitled(const std::string& title, std::string& reason) {
    auto screen = PalvueScript::visibleScreen();
    auto page = screen && screen->isViewLoaded() ? shownPageView(screen->view()) : nullptr;
    if (!page) {
        reason = "no web page on screen";
        return false;
    }
    // Waiting is part of the check, so a script need not know how long a page takes. The state is
    // asked again afterwards, because the wait also ends when its 10 s have passed.
    RunLoop::main().runUntil([&] { return !page->isLoading(); }, 10);
    if (page->isLoading()) {
        reason = "the page is still loading";
        return false;
    }
    // A page that loaded nothing is refused even if its title happened to match, and gets its own
    // reason, so an empty web view is not mistaken for a wrong page.
    if (page->loadedURLs().empty() || page->pageTitle() != title) {
        reason = page->loadedURLs().empty() ? "the page loaded nothing"
                                            : "the page is titled \"" + page->pageTitle() + "\"";
        return false;
    }
    return true;
}

// The body of a GET of `address` when it answers 200.
std::optional<std::string> httpBody(const std::string& address) {
    auto url = URL::URLWithString(address);
    if (!url) {
        return std::nullopt;
    }
    bool done = false;
    std::optional<std::string> body;
    auto task = URLSession::sharedSession()->dataTaskWithRequest(
        URLRequest(*url), [&](const std::string& data, std::shared_ptr<HTTPURLResponse> response,
                              std::shared_ptr<Error> error) {
            done = true;
            if (response && !error && response->statusCode() == 200) {
                body = data;
            }
        });
    task->resume();
    RunLoop::main().runUntil([&] { return done; }, 10);
    return body;
}

// The search service's host, where the devserver's request log and reply holding are reached.
std::string searchServiceHost() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    return hosts ? hosts->search : std::string();
}

// Whether the devserver logged a request to `path` whose decoded query holds every KEY=VALUE of `words`;
// with the last word "abandoned", one that its client gave up before the reply.
bool devserverWasAsked(const std::string& path, const std::string& words, std::string& reason) {
    // Splits the words into what is wanted. In "k=v abandoned 2" the first word is a pair to look
    // for, the second limits the search to requests given up by the client, and the third asks for
    // two matches. A word of digits alone is always read as the count, so it cannot be used as a
    // key without a value.
    std::vector<std::pair<std::string, std::string>> wanted;
    bool abandoned = false;
    std::size_t times = 1;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        if (word == "abandoned") {
            abandoned = true;
            continue;
        }
        if (!word.empty() &&
            std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            times = std::strtoul(word.c_str(), nullptr, 10);
            continue;
        }
        // Only the first equals sign divides, so a value may hold more of them: "a=b=c" asks for
        // the key "a" with the value "b=c". A word without one asks for the key with an empty
        // value.
        auto equals = word.find('=');
        wanted.emplace_back(word.substr(0, equals),
                            equals == std::string::npos ? "" : word.substr(equals + 1));
    }
    auto reply = httpBody(searchServiceHost() + "/dev/requests?path=" + path);
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // is no array and so ends in the reason below. A request that failed takes the same way, as it
    // is parsed as an empty string.
    auto logged = nlohmann::json::parse(reply.value_or(""), nullptr, false);
    if (!logged.is_array()) {
        reason = "the devserver's request log could not be read";
        return false;
    }
    std::size_t found = 0;
    for (const auto& entry : logged) {
        if (!entry.is_object() || (abandoned && !entry.value("abandoned", false))) {
            continue;
        }
        // The logged query is decoded before comparing, so scripts can be written in plain text.
        // Splitting at "&" and "=" comes before decoding; the other way round, an encoded "&"
        // inside a value would cut it in two. When a key occurs twice the later value stays.
        std::map<std::string, std::string> query;
        std::istringstream pairs(entry.value("query", std::string()));
        std::string pair;
        while (std::getline(pairs, pair, '&')) {
            auto equals = pair.find('=');
            auto key = removingPercentEncoding(pair.substr(0, equals)).value_or("");
            query[key] = equals == std::string::npos
                             ? std::string()
                             : removingPercentEncoding(pair.substr(equals + 1)).value_or("");
        }
        // The count goes up only for an entry that holds all the wanted pairs, as the increment
        // stands behind the "and". The search stops as soon as enough are found. Keys in the query
        // that the script did not name are ignored, and with no pairs given each entry matches.
        if (std::all_of(wanted.begin(), wanted.end(),
                        [&](const auto& kv) {
                            auto found = query.find(kv.first);
                            return found != query.end() && found->second == kv.second;
                        }) &&
            ++found >= times) {
            return true;
        }
    }
    // The opening words matter to the caller: expectAsked takes "the devserver logged no " as
    // proof that the log was read and held no match. Changing this wording changes the outcome of
    // "unasked".
    reason = (found == 0 ? std::string("the devserver logged no ")
                         : "the devserver logged only " + std::to_string(found) + " ") +
             (abandoned ? "abandoned " : "") + "request to " + path + " with " + words + " among " +
             std::to_string(logged.size());
    return false;
}

// A test helper of the devserver's user service ("/dev/sms/code", ...) asked about one phone number.
std::optional<std::string> userServiceHelper(const std::string& path, const std::string& phone) {
    // Nothing comes back both when the app has no user host yet and when the service does not
    // answer with 200. The phone number goes into the address as it was written.
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    if (!hosts || hosts->user.empty()) {
        return std::nullopt;
    }
    return httpBody(hosts->user + path + "?phone_number=" + phone);
}

// The user service's view of the session's play history: "holds ALBUM" (it holds a row of the album for the
// stored session's token) or "refuses untokened" (a batch without a token is refused as an ended session).
bool servedHistoryIs(const std::string& value, std::string& reason) {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    if (!hosts || hosts->user.empty()) {
        reason = "no user service";
        return false;
    }
    // This form sends its own batch through the app's HTTP client, with an empty set of extra
    // headers, and holds only when the service answers with the expected refusal code. An accepted
    // batch fails the check, as does no answer, and the reason quotes the reply.
    if (value == "refuses untokened") {
        std::optional<std::string> reply;
        bool done = false;
        auto batch =
            nlohmann::json{{"data", nlohmann::json::array({{{"cid", "1"}, {"aid", "x"}, {"action", 0}}})}};
        QVHTTPClient::defaultClient().post(hosts->user + "/tovik/batchplayrecord", batch.dump(),
                                           std::string("application/json"), {}, 10,
                                           [&](const std::optional<std::string>& text, auto, auto) {
                                               reply = text;
                                               done = true;
                                           });
        RunLoop::main().runUntil([&] { return done; }, 10);
        auto parsed = nlohmann::json::parse(reply.value_or(""), nullptr, false);
        if (!parsed.is_object() || parsed.value("code", "") != "100005") {
            reason = "a batch without a token got " + reply.value_or("no answer");
            return false;
        }
        return true;
    }
    // Uses the token of the stored session, the same one the app would send. It is percent-encoded
    // because a token may hold characters such as "+" or "&" that mean something in a query.
    // Without a stored user the token is empty and the service is asked all the same.
    auto user = QVUserSession::storedUser();
    auto reply = httpBody(hosts->user + "/dev/history?token=" +
                          addingPercentEncoding(user && user->token ? *user->token : "",
                                                CharacterSet::URLUnreservedCharacterSet()));
    auto parsed = nlohmann::json::parse(reply.value_or(""), nullptr, false);
    // The album ids are gathered into one line separated by spaces. That line serves twice: it is
    // split again to look for the wanted album as a whole word, and it is quoted in the reason.
    // Whole words keep album "12" from being found in "123".
    std::string held;
    if (parsed.is_object() && parsed["rows"].is_array()) {
        for (const auto& row : parsed["rows"]) {
            held += (held.empty() ? "" : " ") + row.value("aid", std::string());
        }
    }
    if (value.rfind("holds ", 0) != 0) {
        reason = "expect served holds ALBUM|refuses untokened";
        return false;
    }
    std::istringstream ids(held);
    std::string id;
    while (ids >> id) {
        if (id == value.substr(6)) {
            return true;
        }
    }
    reason = "the user service holds the albums \"" + held + "\" for the session";
    return false;
}

// What the share target last received holds TEXT: the link of the WeChat (chat or Moments), QQ (chat or
// zone) or Weibo message, the text message's body, or the pasteboard. VALUE is "TARGET TEXT".
bool sharedTo(const std::string& value, std::string& reason) {
    // The first space ends the target and all the rest is the text, so the text may hold spaces
    // itself. With no text the search below finds the empty string in anything, and the check then
    // only asks whether the target received something.
    auto space = value.find(' ');
    std::string target = value.substr(0, space);
    std::string text = space == std::string::npos ? std::string() : value.substr(space + 1);
    std::optional<std::string> got;
    if (target == "wechat" || target == "moments") {
        auto requests = WXApi::messageRequests();
        int scene = target == "wechat" ? 0 : 1;
        // Each match overwrites the one before, so the last request of that scene remains. Chat
        // and Moments share one list and differ only in the scene, as QQ chat and zone differ only
        // in a flag.
        for (const auto& request : requests) {
            if (request.scene == scene) {
                // Title, description and address are joined so that one text can be looked for in
                // any of them.
                got = request.title + " " + request.description + " " + request.url;
            }
        }
    } else if (target == "qq" || target == "qzone") {
        for (const auto& request : QQApiInterface::messageRequests()) {
            if (request.toQZone == (target == "qzone")) {
                got = request.message.title + " " + request.message.description + " " + request.message.url;
            }
        }
    } else if (target == "weibo") {
        auto requests = WeiboSDK::messageRequests();
        if (!requests.empty()) {
            const auto& message = requests.back().message;
            got =
                message.text + (message.mediaObject ? " " + message.mediaObject->webpageUrl : std::string());
        }
    } else if (target == "sms") {
        // Starts at the visible screen and climbs to what presented it, because the composer may
        // itself have something on top of it. The loop ends at the first composer found or at a
        // screen that nobody presented.
        for (auto screen = PalvueScript::visibleScreen(); screen && !got;
             screen = screen->presentingViewController()) {
            if (auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(screen)) {
                got = composer->body;
            }
        }
    } else if (target == "copy") {
        got = UIPasteboard::generalPasteboard().string();
    } else {
        reason = "expect shared wechat|moments|weibo|qq|qzone|sms|copy TEXT";
        return false;
    }
    // Nothing received and something else received are told apart: the first often means the share
    // was never started, the second that it carried another text, which the reason then quotes.
    if (!got) {
        reason = target + " got nothing";
        return false;
    }
    if (got->find(text) == std::string::npos) {
        reason = target + " got \"" + *got + "\"";
        return false;
    }
    return true;
}

// The last share report the feedback service kept carries each KEY=VALUE of `pairs` (an empty value after
// "=" asks for the key sent empty).
bool lastShareReportHas(const std::string& pairs, std::string& reason) {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    auto reply = httpBody((hosts ? hosts->feedback : std::string()) + "/dev/shares");
    auto reports = nlohmann::json::parse(reply.value_or(""), nullptr, false);
    // The newest report stands at the end of the list. Emptiness is tested before back(), which
    // has no meaning for an empty array.
    if (!reports.is_array() || reports.empty() || !reports.back().is_object()) {
        reason = "the feedback service kept no share report";
        return false;
    }
    const auto& last = reports.back();
    std::istringstream words(pairs);
    std::string pair;
    // Pairs are split at whitespace, so a wanted value cannot contain a space. The key must be
    // present and hold a string: "rid=" therefore fails when the report leaves "rid" out and holds
    // when it was sent empty. A number in the report does not match its digits.
    while (words >> pair) {
        auto equals = pair.find('=');
        std::string key = pair.substr(0, equals);
        std::string wanted = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        if (!last.contains(key) || !last[key].is_string() || last[key].get<std::string>() != wanted) {
            reason = "the last share report is " + last.dump();
            return false;
        }
    }
    return true;
}

// The status a GET of `address` answers within 10 s of run-loop time; 0 for no answer, -1 for no address.
long httpStatusOf(const std::string& address) {
    auto url = URL::URLWithString(address);
    if (!url) {
        return -1;
    }
    bool done = false;
    long status = 0;
    auto task = URLSession::sharedSession()->dataTaskWithRequest(
        URLRequest(*url),
        [&](const std::string&, std::shared_ptr<HTTPURLResponse> response, std::shared_ptr<Error> error) {
            done = true;
            if (response && !error) {
                status = response->statusCode();
            }
        });
    task->resume();
    RunLoop::main().runUntil([&] { return done; }, 10);
    return status;
}

bool httpAnswers200(const std::string& address, std::string& reason) {
    long status = httpStatusOf(address);
    if (status != 200) {
        reason = status < 0    ? "not an address"
                 : status == 0 ? "no answer"
                               : "status " + std::to_string(status);
        return false;
    }
    return true;
}

}  // namespace

// Starts listening before the first step, so notifications posted during the launch are kept in
// posted_ in the order they came. The script must outlive nothing it observes: the handlers hold a
// plain pointer to it, and the destructor takes them out again.
PalvueScript::PalvueScript(std::ostream& out) : out_(out) {
    for (const char* name : kPostedNotifications) {
        notificationTokens_.push_back(NotificationCenter::defaultCenter().addObserverForName(
            name, {}, [this, name](const Notification&) { posted_.push_back(name); }));
    }
    // The start screen may close while the launch's replies are still being taken in, before the first step.
    reportScreenChange();
}

PalvueScript::~PalvueScript() {
    // Has to happen before the object goes, because each handler writes to posted_ through this.
    for (auto token : notificationTokens_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
}

// The one answer to "which screen is this" for commands, checks and reports. It is worked out anew
// at each call from the key window, so it must not be kept across a run of the main loop, in which
// the screen may change. Null before there is a window or a root controller.
std::shared_ptr<UIViewController> PalvueScript::visibleScreen() {
    auto window = UIWindow::keyWindow();
    return window ? topOf(window->rootViewController()) : nullptr;
}

std::string PalvueScript::screenStack() {
    auto window = UIWindow::keyWindow();
    if (!window) {
        return "no window\n";
    }
    std::ostringstream out;
    stackLines(window->rootViewController(), 0, out);
    return out.str();
}

// A whole match among the shown views of the key window. Alerts and navigation bar buttons are not
// part of that search; runTap and expectText ask for those separately.
std::shared_ptr<UIView> PalvueScript::findView(const std::string& label) {
    auto window = UIWindow::keyWindow();
    return window ? findIn(window, label) : nullptr;
}

// Writes a line only when the description differs from the last one, so it can be called after
// each slice of time. It sees the screen at the moment of the call: one that comes and goes
// between two calls is not reported.
void PalvueScript::reportScreenChange() {
    auto screen = visibleScreen();
    std::string text = describeScreen(screen);
    auto window = UIWindow::keyWindow();
    // The menu belongs to the root container, while the visible screen is the page beside it, so
    // an open menu would go unmentioned. A screen that was presented lies above the menu, and then
    // only that screen is named.
    if (auto reveal = window ? std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController())
                             : nullptr;
        reveal && reveal->menuShowed && !(screen && screen->presentingViewController())) {
        text = "side menu over " + text;
    }
    if (text != lastScreen_) {
        lastScreen_ = text;
        out_ << "screen: " << text << std::endl;
        if (screen) {
            // Keeps the class name for expectScreen, which also accepts a screen that has gone
            // again since the previous check. run empties the list after each check.
            shownScreens_.push_back(screen->className());
        }
    }
}

void PalvueScript::watchPlayer() {
    // The movie player tells its changes only by notification: its state is read after each slice of time.
    auto movie = visibleMoviePlayer();
    // The movie player is held weakly, so watching does not keep it alive after its page has gone.
    // A new one resets the last state to a value no player reports, which makes its first state
    // count as news, and puts the first progress line one step ahead.
    if (movie != watchedMovie_.lock()) {
        watchedMovie_ = movie;
        lastPlayerState_ = UINT64_MAX;
        nextProgressSecond_ = kProgressStep;
    }
    if (movie) {
        reportPlayerState(static_cast<std::uint64_t>(movie->playbackState()), movie->currentPlaybackTime());
    }
    auto player = visiblePlayer();
    auto watched = watchedPlayer_.lock();
    // Still the same player, or still none: the observer stays as it is. Without this test each
    // call would add one more observer to the same player.
    if (player == watched) {
        return;
    }
    if (watched) {
        // The old player may live on elsewhere, so its observer is taken off before the token is
        // overwritten; afterwards there would be no way to remove it.
        watched->removeObserver(watchToken_);
    }
    watchedPlayer_ = player;
    lastPlayerState_ = UINT64_MAX;
    nextProgressSecond_ = kProgressStep;
    if (!player) {
        return;
    }
    // The handler holds the player weakly. A shared pointer in an observer that the player itself
    // stores would keep the player alive for good.
    std::weak_ptr<OvPlayer> weak = player;
    watchToken_ = player->addObserver(
        alive_, "state", NSKeyValueObservingOptionNew, [this, weak](const KeyValueChange& change) {
            if (auto observed = weak.lock()) {
                reportPlayerState(std::any_cast<std::uint64_t>(change.newValue), observed->timePlayed());
            }
        });
    // An observer hears only of later changes, so the state the player already has is reported by
    // hand. Should the same state also arrive through the observer, reportPlayerState drops it.
    reportPlayerState(player->state(), player->timePlayed());
}

void PalvueScript::reportProgress() {
    // Cheap way out for the usual case of no player, before the visible screen is worked out
    // again.
    if (!watchedPlayer_.lock() && !watchedMovie_.lock()) {
        return;
    }
    auto shown = shownPlayer();
    // Only playing time makes progress lines. A paused player standing past a mark stays silent
    // until it plays again.
    if (!shown || shown->state != QVPlayerViewController::kPlaying) {
        return;
    }
    if (shown->played < nextProgressSecond_) {
        return;
    }
    // The line names the step mark passed, not the moment it was seen, so a slow look still reads
    // "played 10 s". A seek may jump over several steps: one line, for the mark where play now stands.
    auto mark = static_cast<long>(shown->played / kProgressStep);
    // With the step of 5 s that the help names, play seen at 12.3 s gives mark 2: the line says 10
    // s and the next is due at 15 s. Working the mark out from the played time, and not adding a
    // step to the last one, is what makes a jump from 6 s to 43 s write one line for 40 s.
    nextProgressSecond_ = (mark + 1) * kProgressStep;
    out_ << "player: state " << shown->state << ", played " << static_cast<long>(mark * kProgressStep) << " s"
         << std::endl;
}

// Called after each step and after each slice of a wait. Watching the player comes before the
// progress line because a state line moves the next mark on; in the other order, a player that has
// just started could get both lines for the same moment. Messages are taken out of their history
// here and kept until a check has looked.
void PalvueScript::observe() {
    for (auto& text : takeHiddenHUDTexts()) {
        goneMessages_.push_back(std::move(text));
    }
    reportScreenChange();
    watchPlayer();
    reportProgress();
}

void PalvueScript::reportPlayerState(std::uint64_t state, double played) {
    // The player tells every assignment; only changes are news.
    if (state == lastPlayerState_) {
        return;
    }
    lastPlayerState_ = state;
    // The list for expectWent holds changes only, so the same state never stands twice in a row
    // for one player. It is emptied by a "went" check that holds.
    playerStates_.push_back(state);
    // The state line tells the played time too; the next progress line comes a step later.
    nextProgressSecond_ = (static_cast<long>(played / kProgressStep) + 1) * kProgressStep;
    char line[96];
    std::snprintf(line, sizeof line, "player: state %llu, played %.1f s",
                  static_cast<unsigned long long>(state), played);
    out_ << line << std::endl;
}

// Reads the script line by line and returns false at the first step that fails, or true at its end
// or at "quit". After each step the same things happen in a fixed order: clear what a check has
// used up, let the loop come to rest, observe, take the picture, and only then judge the result. A
// failed step therefore still leaves its screen line and picture behind.
bool PalvueScript::run(std::istream& in) {
    std::string line;
    int number = 0;
    reportScreenChange();
    if (pictures_) {
        pictures_->afterStep(0, "launch");
    }
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number in a failure is the
        // line's place in the script as an editor shows it.
        ++number;
        auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        line = line.substr(start);
        // A carriage return is left over from a script saved with Windows line ends. Without this
        // it would become part of the last word, and "tap OK" would look for a title that ends in
        // it.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        std::string reason;
        bool quit = false;
        // Kept in a member because runPicture needs the number, while commands get only the line's
        // text.
        currentLine_ = number;
        bool ok = runCommand(line, reason, quit);
        // A message answering a tap or a held button may come and go before the check that looks for it:
        // what went counts until the next check has looked.
        if (line.rfind("expect", 0) == 0 || line.rfind("within", 0) == 0) {
            // The messages still in the history are drawn out and dropped first. Otherwise
            // observe, a few lines on, would bring them back, and a message from before this check
            // could satisfy the next one. This is done whether the check held or not.
            takeHiddenHUDTexts();
            goneMessages_.clear();
            shownScreens_.clear();
        }
        // Lets the work that the step set off run out first, so that observe and the picture show
        // its result.
        RunLoop::main().runUntilIdle();
        observe();
        if (pictures_) {
            pictures_->afterStep(number, line);
        }
        if (!ok) {
            out_ << "failed at line " << number << ": " << line << ": " << reason << std::endl;
            return false;
        }
        if (quit) {
            break;
        }
    }
    return true;
}

namespace {

// A number a script line gives: the whole word, finite; none when the word is anything else.
std::optional<double> numberWord(const std::string& word) {
    char* end = nullptr;
    double value = std::strtod(word.c_str(), &end);
    if (word.empty() || std::isspace(static_cast<unsigned char>(word.front())) ||
        end != word.c_str() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A count a script line gives: the whole word in digits.
std::optional<std::size_t> countWord(const std::string& word) {
    // Nine digits at most, so the largest value, 999999999, fits even where unsigned long has 32
    // bits. Signs are refused: strtoul would turn "-1" into a huge number without complaint.
    if (word.empty() || word.size() > 9 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::strtoul(word.c_str(), nullptr, 10);
}

// The words of a line's arguments, split at spaces.
std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// One drag of a scroll: the finger stops before it lifts, so the list moves by the drag's length and no
// further. A list flung on coasts far past the text looked for, and on a busy machine it may cross the
// screen between two looks.
void dragToRest(const std::shared_ptr<UIWindow>& window, const CGPoint& from, const CGPoint& to) {
    constexpr int kSteps = 10;
    constexpr double kDuration = 0.1;
    UITouchInjector finger(window);
    finger.touchDown(from);
    for (int i = 1; i <= kSteps; ++i) {
        UITouchInjector::wait(kDuration / kSteps);
        double f = static_cast<double>(i) / kSteps;
        finger.touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    // Twice the recogniser's rest interval, so that it sees the finger as standing still when it
    // lifts and the list gets no speed to coast on.
    UITouchInjector::wait(2 * UIPanGestureRecognizer::kRestInterval);
    finger.touchUp();
}

// These are the words a script writes after "expect download N", so changing one changes the
// script language. The switch has no default branch; the word after it covers a value outside the
// listed ones.
const char* downloadStatusWord(QVDownloadItemStatus status) {
    switch (status) {
        case QVDownloadItemStatus::Unstart:
            return "waiting";
        case QVDownloadItemStatus::Prepare:
            return "preparing";
        case QVDownloadItemStatus::Downloading:
            return "downloading";
        case QVDownloadItemStatus::Paused:
            return "paused";
        case QVDownloadItemStatus::Finished:
            return "finished";
        case QVDownloadItemStatus::Failured:
            return "failed";
    }
    return "unknown";
}

// The engine's word for what the app calls `status`.
std::string engineStatusWord(const std::string& stateName) {
    // The engine knows more running states than the app shows: "pending" and "converting" both
    // count as downloading. None of its states becomes "waiting" or "preparing", so an item the
    // app still calls by one of those never agrees with the engine in downloadShowsEngine.
    if (stateName == "started" || stateName == "pending" || stateName == "converting") {
        return "downloading";
    }
    if (stateName == "paused" || stateName == "finished" || stateName == "failed") {
        return stateName;
    }
    return "unknown";
}

// The queue's item shows what the engine holds of its task: the same status, and the same progress, which
// data has moved past 0.
bool downloadShowsEngine(const QVDownloadItem& item, std::string& reason) {
    auto engine = GlobalSingleton::vrnEngine();
    // The port is asked of the running engine. Without an engine, or with one that has no port, no
    // request is made and the empty answer ends in the reason below.
    int port = engine ? engine->port() : 0;
    auto reply =
        port > 0 ? httpBody("http://127.0.0.1:" + std::to_string(port) + "/state/downloads") : std::nullopt;
    auto answer = nlohmann::json::parse(reply.value_or(""), nullptr, false);
    // The shape is tested step by step before anything is read by key, because indexing a JSON
    // value that is not an object throws.
    if (!answer.is_object() || !answer.contains("state") || !answer["state"].is_object() ||
        !answer["state"].contains("resources") || !answer["state"]["resources"].is_array()) {
        reason = "the engine did not list its downloads";
        return false;
    }
    for (const auto& task : answer["state"]["resources"]) {
        if (!task.is_object() || task.value("taskid", "") != item.key) {
            continue;
        }
        std::string engineWord = engineStatusWord(task.value("stateName", ""));
        double progress = task.value("progress", 0.0);
        std::string word = downloadStatusWord(item.status);
        // Progress is compared as whole per cent, cut and not rounded: 41.2 and 41.9 agree at 41,
        // while 41.9 and 42.1 do not. The two sides are read at slightly different moments, so a
        // running download can disagree for an instant, and asking again with "within" covers
        // that. Zero progress fails even when both agree.
        if (word != engineWord || static_cast<int>(item.progress) != static_cast<int>(progress) ||
            progress <= 0) {
            reason = "the row is " + word + " at " + std::to_string(static_cast<int>(item.progress)) +
                     "%, the engine's task " + engineWord + " at " +
                     std::to_string(static_cast<int>(progress)) + "%";
            return false;
        }
        return true;
    }
    reason = "the engine holds no task " + item.key;
    return false;
}

// The album page on screen shows the item's row as a person reads it: its title, its state in words, and
// for a download not yet done a bar at its fraction beside that fraction as text.
bool downloadRowShows(const QVDownloadItem& item, std::string& reason) {
    auto page = std::dynamic_pointer_cast<QVDownloadAlbumViewController>(PalvueScript::visibleScreen());
    if (!page) {
        reason = "no album download page on screen";
        return false;
    }
    // An item without a title of its own goes by its number, as the page writes it: the order "3"
    // gives "第3集". Rows are matched by this text, since they do not carry the item's key here.
    std::string title = item.vtitle.empty() ? "第" + item.order + "集" : item.vtitle;
    for (const auto& row : page->rowViews()) {
        if (row->titleLabel->text() != title || !isShown(row)) {
            continue;
        }
        // What the row should show is worked out by the page's own function from the item as it is
        // now. The check thus finds a row that was not refreshed after the item changed.
        auto wanted = QVDownloadListPage::progressRow(item);
        bool bar = !row->progressView->isHidden();
        // The order of the tests guards the read of the optional: the third part is reached only
        // when a bar is shown exactly if a fraction is wanted, so with a bar there is a fraction.
        // Half a per cent of difference is allowed. The amount is compared only beside a bar.
        if (row->stateLabel->text() != wanted.state || bar != wanted.progress.has_value() ||
            (bar && (std::abs(row->progressView->progress() - *wanted.progress) > 0.005 ||
                     row->amountLabel->text() != wanted.amount))) {
            reason =
                "the row of " + title + " shows \"" + row->stateLabel->text() + "\" \"" +
                row->amountLabel->text() + "\"" +
                (bar ? " and a bar at " + std::to_string(row->progressView->progress()) : " and no bar") +
                ", the download is \"" + wanted.state + "\" \"" + wanted.amount + "\"";
            return false;
        }
        return true;
    }
    reason = "the page shows no row of " + title;
    return false;
}

// "N WORD": the queue's item N (1 the first) is in that status; "N engine": it shows what the engine holds;
// "N row": the page on screen shows it.
bool downloadIs(const std::string& value, std::string& reason) {
    std::istringstream parts(value);
    // Stays 0 when the line gives no number, and the range test below then refuses it. "2
    // finished" reads position 2, which is index 1 in the queue.
    std::size_t position = 0;
    std::string word;
    parts >> position >> word;
    const auto& items = QVDownloadController::shared().allItems;
    if (position < 1 || position > items.size()) {
        reason = "the queue holds " + std::to_string(items.size()) + " downloads";
        return false;
    }
    if (word == "engine") {
        return downloadShowsEngine(*items[position - 1], reason);
    }
    if (word == "row") {
        return downloadRowShows(*items[position - 1], reason);
    }
    std::string now = downloadStatusWord(items[position - 1]->status);
    if (now != word) {
        reason = "download " + std::to_string(position) + " is " + now;
        if (!items[position - 1]->failure.empty()) {
            reason += ": " + items[position - 1]->failure;
        }
        return false;
    }
    // The step's picture shows the state it names: an album page on screen has caught up with it.
    if (std::dynamic_pointer_cast<QVDownloadAlbumViewController>(PalvueScript::visibleScreen())) {
        std::string rowReason;
        // A page that does not list the item is no failure, since another album's page may be
        // open. That case is known by the opening words of the reason from downloadRowShows, so
        // the two texts have to change together.
        if (!downloadRowShows(*items[position - 1], rowReason) &&
            rowReason.rfind("the page shows no row", 0) != 0) {
            reason = "download " + std::to_string(position) + " is " + now + ", but " + rowReason;
            return false;
        }
    }
    return true;
}

// "N": the store file, read on its own, holds N play-history rows.
bool historyRowsAre(const std::string& value, std::string& reason) {
    // "N", or "ALBUM N" for the rows of one album.
    auto space = value.find(' ');
    std::string album = space == std::string::npos ? std::string() : value.substr(0, space);
    // The count begins after the space if an album is given, else at the start. "12 3" asks for
    // three rows of album 12, and "3" for three rows in all.
    std::size_t wanted =
        std::strtoul(value.c_str() + (space == std::string::npos ? 0 : space + 1), nullptr, 10);
    auto file = CoreDataStack::storeFile(GlobalSingleton::kStoreName);
    sqlite3* db = nullptr;
    std::size_t rows = 0;
    // Opened read-only and apart from the app's own store, so the check sees what has really been
    // written to the file. If the file cannot be opened or queried, the count stays 0, and so
    // "history 0" also holds before the app has made a store.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        const char* sql = album.empty() ? "SELECT COUNT(*) FROM \"HistoryItem\""
                                        : "SELECT COUNT(*) FROM \"HistoryItem\" WHERE \"recordID\" = ?";
        // The album id is bound as a parameter, so quotes in it cannot change the statement. Each
        // part runs only if the one before succeeded, and COUNT always gives one row.
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
            (album.empty() ||
             sqlite3_bind_text(query, 1, album.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK) &&
            sqlite3_step(query) == SQLITE_ROW) {
            rows = static_cast<std::size_t>(sqlite3_column_int64(query, 0));
        }
        // Must come before the close, as an open statement keeps the connection in use. SQLite
        // takes a null statement here, and a null connection below, without harm.
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    if (rows != wanted) {
        reason = "the store file holds " + std::to_string(rows) + " history rows";
        return false;
    }
    return true;
}

// "N": the queue, the store file read on its own and the download folder all hold N downloads, and the
// folders on disk are exactly those the stored rows name.
bool downloadsAgree(const std::string& value, std::string& reason) {
    std::size_t wanted = std::strtoul(value.c_str(), nullptr, 10);
    // Three places are compared in turn, the queue in memory, the rows in the file and the folders
    // on disk, and the first that disagrees gives the reason. A download removed from the queue
    // but left on disk is found at the last step.
    auto queued = QVDownloadController::shared().allItems.size();
    if (queued != wanted) {
        reason = "the queue holds " + std::to_string(queued);
        return false;
    }
    auto file = CoreDataStack::storeFile(GlobalSingleton::kStoreName);
    sqlite3* db = nullptr;
    std::vector<std::string> named;
    std::size_t rows = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT \"destinationPath\" FROM \"DownloadItem\"", -1, &query, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW) {
                // Each row counts, even one without a path yet, while only rows with a path are
                // expected to have a folder. Just the last part of the path is kept, because the
                // folders below are listed by name.
                ++rows;
                auto text = sqlite3_column_text(query, 0);
                std::string path = text ? reinterpret_cast<const char*>(text) : "";
                if (!path.empty()) {
                    named.push_back(std::filesystem::path(path).filename().string());
                }
            }
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    if (rows != wanted) {
        reason = "the store file holds " + std::to_string(rows) + " downloads";
        return false;
    }
    std::vector<std::string> folders;
    std::error_code error;
    // The error code keeps a folder that does not exist from throwing: the loop then runs over
    // nothing, which agrees with a store that names nothing. Plain files beside the folders are
    // passed over.
    for (const auto& entry : std::filesystem::directory_iterator(
             GlobalSingleton::shared()->downloadFolderPath.value_or(""), error)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path().filename().string());
        }
    }
    // A directory is listed in no particular order and the query asks for none either, so both
    // lists are sorted before they are compared. A folder named by two rows but present once makes
    // them differ.
    std::sort(named.begin(), named.end());
    std::sort(folders.begin(), folders.end());
    if (named != folders) {
        reason = "the download folder holds " + std::to_string(folders.size()) +
                 " folders, the store names " + std::to_string(named.size());
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Commands and checks that wait ask again, and report what changed, this often (run-loop seconds).
constexpr double kScriptSlice = 0.1;

}  // namespace

// The script language as data: word, argument form, help text, member function, and whether a key
// window must exist. runCommand looks words up here and help prints the same rows in this order,
// so a command added to the table is known to both. An empty argument form is more than help: it
// makes runCommand refuse any word after the command.
const std::vector<PalvueScript::Command>& PalvueScript::commands() {
    static const std::vector<Command> table = {
        {"tap", "LABEL",
         "a view whose accessibility label, title or text is LABEL (also bar buttons); the finger may land "
         "on the view, what holds it, or another view of its cell; a button of the alert or action sheet on "
         "screen comes first; else a segment of a segmented control with that title; a control without size "
         "(its picture missing from the bundle) is pressed by its action; on the play page and the movie "
         "page a control of the faded bars is brought back by a tap on the video",
         &PalvueScript::runTap, true},
        {"press", "CONTROL",
         "a control without text on the play page on screen: video (the picture: shows or hides the bars), "
         "back, lock, rotate, play, next, more (the full size's top bar), download, favourite and share "
         "(under the video); on the live movie page video and back (its title bar's)",
         &PalvueScript::runPress, true},
        {"drag", "X1 Y1 X2 Y2 [SECONDS]",
         "one finger from a point to a point (window points) over SECONDS (0.3)", &PalvueScript::runDrag,
         true},
        {"peek", "LABEL | pop | lift",
         "a firm press on the view showing LABEL (as for tap) that stays down: what previews it shows its "
         "preview; pop presses on harder, opening what the preview stands for; lift takes the finger away",
         &PalvueScript::runPeek, true},
        {"scroll", "SECONDS X1 Y1 X2 Y2 until TEXT",
         "drags (0.1 s each, a second apart) until TEXT shows, for at most SECONDS of run-loop time; the "
         "finger stops before it lifts, so the list does not coast on: drags shorter than the list's height "
         "on screen show every row they pass",
         &PalvueScript::runScroll, true},
        {"type", "TEXT", "text into the first responder (a text field or a text view)",
         &PalvueScript::runType, true},
        {"return", "", "the keyboard's return key on the first responder", &PalvueScript::runType, true},
        {"clear", "", "the clear button of the text field being edited", &PalvueScript::runClear, true},
        {"pick", "WIDTH HEIGHT",
         "the person picks a WIDTH x HEIGHT photo (1 to 4096 pixels each) in the picture picker on screen",
         &PalvueScript::runPick, true},
        {"open", "URL", "another app hands the application a URL", &PalvueScript::runOpen, false},
        {"event", "NAME",
         "background, foreground, active, resign, terminate, memory, the device's network changing: "
         "network wifi|cellular|none, or the person choosing a home-screen shortcut of the running app: "
         "shortcut TYPE",
         &PalvueScript::runEvent, false},
        {"rotate", "ORIENTATION", "the device turns: portrait, landscape-left, landscape-right",
         &PalvueScript::runRotate, false},
        {"wait", "SECONDS", "SECONDS of run-loop time", &PalvueScript::runWait, false},
        {"within", "SECONDS expect ...",
         "the check holds within SECONDS of run-loop time (asked again until then)", &PalvueScript::runWithin,
         false},
        {"expect", "WHAT ...",
         "a check of what the app shows or did (the checks below); fails the script when it does not hold",
         &PalvueScript::runExpect, true},
        {"hold", "PATH SECONDS",
         "the devserver holds each reply of PATH back that long (0: answers at once, the held ones too)",
         &PalvueScript::runHold, false},
        {"refuse", "history COUNT", "the user service refuses the next COUNT history batches",
         &PalvueScript::runRefuse, false},
        {"sms", "PHONE | expire PHONE",
         "types the SMS code the devserver's user service last sent to PHONE; with expire, the user service "
         "lets that code expire",
         &PalvueScript::runSms, false},
        {"say", "TEXT",
         "the user speaks TEXT to the voice search that is listening, as its recogniser hears it",
         &PalvueScript::runSay, false},
        {"sdk", "wechat|qq|weibo ...",
         "the outside apps: installed (counts as installed, before the login screen is made); wechat answer "
         "CODE; qq|weibo answer TOKEN ID (open id or user id); qq profile NICKNAME GENDER; share ok|fail "
         "(ends the share it was last asked for, well or not)",
         &PalvueScript::runSdk, false},
        {"picture", "NAME",
         "writes the window to NAME.png (letters, digits, '-', '_', '.') once no screen is coming or going "
         "(waiting up to 2 s), into the pictures folder when there is one, else the current directory",
         &PalvueScript::runPicture, true},
        {"dump", "views|screens", "the view tree of the window, or the screen stack", &PalvueScript::runDump,
         false},
        {"quit", "", "ends the script", &PalvueScript::runQuit, false},
    };
    return table;
}

// The checks behind "expect", in the same form but without the window flag, as "expect" itself
// asks for a window. Two names may share one function, such as asked and unasked or player and
// played; the function then reads which one was written from the check. Argument shapes that need
// testing are tested in runExpect, by name.
const std::vector<PalvueScript::ExpectCheck>& PalvueScript::checks() {
    static const std::vector<ExpectCheck> table = {
        {"screen", "CLASS", "the visible screen is of that class, or was since the previous check",
         &PalvueScript::expectScreen},
        {"text", "TEXT",
         "a visible label, button or text field, or the alert on screen, shows TEXT (a backslash and \"n\" "
         "for a line break)",
         &PalvueScript::expectText},
        {"text-part", "TEXT",
         "a visible label, button or text field shows a text that holds TEXT (a countdown's changing number "
         "left out, say)",
         &PalvueScript::expectTextPart},
        {"menu", "open|closed | user TEXT",
         "the side menu is open or closed; user: its header shows that user", &PalvueScript::expectMenu},
        {"http", "URL", "a GET of URL answers 200", &PalvueScript::expectHttp},
        {"opened", "URL", "the app asked the system to open URL (in a browser or another app)",
         &PalvueScript::expectOpened},
        {"asked", "PATH K=V... [abandoned] [N]",
         "the devserver logged a GET of PATH whose query holds these values (decoded), N of them when N is "
         "given; with \"abandoned\", one its client gave up before the reply came",
         &PalvueScript::expectAsked},
        {"unasked", "PATH K=V...", "the devserver logged no such GET", &PalvueScript::expectAsked},
        {"shared", "TARGET TEXT",
         "what wechat, moments, weibo, qq, qzone, sms (the message composer on screen) or copy (the "
         "pasteboard) last received holds TEXT",
         &PalvueScript::expectShared},
        {"report", "KEY=VALUE ...",
         "the last share report the devserver kept carries these values (\"rid=\" for a key sent empty)",
         &PalvueScript::expectReport},
        {"session", "stored|empty | picture TEXT | name TEXT",
         "the secure store's file holds a user record, or none; picture, name: the stored record's "
         "head-picture address or name holds TEXT",
         &PalvueScript::expectSession},
        {"posted", "NAMES",
         "the login and logout notifications and the movie page's exit notification posted since the last "
         "such check, in order, separated by spaces (empty for none)",
         &PalvueScript::expectPosted},
        {"orientation", "O", "the device is in that orientation (as for rotate)",
         &PalvueScript::expectOrientation},
        {"layout", "portrait|landscape", "the visible screen is laid out taller than wide, or wider",
         &PalvueScript::expectLayout},
        {"level", "TITLE", "the play page's level button names that level (\"高清\")",
         &PalvueScript::expectLevel},
        {"episode", "N", "the play page on screen plays episode N (1 the first)",
         &PalvueScript::expectEpisode},
        {"volume", "V", "the play page's video plays at volume V (1 full)", &PalvueScript::expectVolume},
        {"listened", "ID...", "the comments of these ids are stored as listened",
         &PalvueScript::expectListened},
        {"went", "STATE...", "the player went through these states, in this order, since the last such check",
         &PalvueScript::expectWent},
        {"place", "Y1 Y2 TEXT", "a view showing TEXT has its top between window heights Y1 and Y2",
         &PalvueScript::expectPlace},
        {"whole", "TEXT",
         "a visible label shows TEXT with none of it cut: every character on its shown lines, each line "
         "inside the label's width",
         &PalvueScript::expectWhole},
        {"page", "TITLE",
         "the screen shows a web page that has loaded, titled TITLE (its load may take up to 10 s more)",
         &PalvueScript::expectPage},
        {"engine", "PATH | playing|stopped",
         "a GET of PATH on the port of the engine this app started answers 200; playing, stopped: the engine "
         "still has, or no longer has, a channel for the source the app last handed it",
         &PalvueScript::expectEngine},
        {"player", "STATE",
         "the play page or live movie page on screen has a player in that state (1 playing)",
         &PalvueScript::expectPlayer},
        {"played", "SECONDS", "that player has played at least so far into its episode or stream",
         &PalvueScript::expectPlayer},
        {"download", "N STATUS | N engine | N row",
         "the download queue's item N (1 the first) is waiting, preparing, downloading, paused, finished or "
         "failed (and, where the album download page on screen lists it, its row shows so); engine: it shows "
         "what the engine holds of its task, the same status and progress, past 0; "
         "row: the album download page on screen shows its row, its title, its state in words and, unless it "
         "is done or failed, a bar and a text at its fraction",
         &PalvueScript::expectDownload},
        {"downloads", "N",
         "the queue, the store file and the download folder each hold N downloads, the folders being those "
         "the store names",
         &PalvueScript::expectDownloads},
        {"history", "[ALBUM] N", "the store file holds N play-history rows (of that album)",
         &PalvueScript::expectHistory},
        {"served", "holds ALBUM | refuses untokened",
         "the user service's stored play history holds that album; or it refuses a batch sent without the "
         "user's token",
         &PalvueScript::expectServed},
        {"rows", "N", "the history or favourites list on screen shows N rows", &PalvueScript::expectRows},
        {"offline", "", "the play page's player reads from the local file server",
         &PalvueScript::expectOffline},
    };
    return table;
}

// Splits off the first word and hands the rest on with its leading spaces removed and the inner
// ones kept, so labels and texts can hold several spaces. Called by run for a script line and by
// runWithin for the check inside it, which is why it neither writes output nor clears what observe
// has gathered.
bool PalvueScript::runCommand(const std::string& line, std::string& reason, bool& quit) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words, rest);
    if (auto start = rest.find_first_not_of(' '); start != std::string::npos) {
        rest = rest.substr(start);
    } else {
        rest.clear();
    }
    const auto& table = commands();
    auto found =
        std::find_if(table.begin(), table.end(), [&](const Command& c) { return command == c.name; });
    if (found == table.end()) {
        reason = "unknown command";
        return false;
    }
    // Commands that take no words: a word after one is a slip that would otherwise go unnoticed.
    if (*found->words == '\0' && !rest.empty()) {
        reason = command + " takes no words";
        return false;
    }
    auto window = UIWindow::keyWindow();
    // Only commands marked as needing one are refused without a window. The others get a pointer
    // that may be null and have to test it, as runRotate and runDump do.
    if (found->needsWindow && !window) {
        reason = "no window";
        return false;
    }
    Call call{line, command, rest, window, reason, quit};
    return (this->*found->run)(call);
}

bool PalvueScript::runExpect(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    std::istringstream parts(rest);
    std::string what;
    parts >> what;
    std::string value;
    std::getline(parts, value);
    if (auto start = value.find_first_not_of(' '); start != std::string::npos) {
        value = value.substr(start);
    }
    // A check whose words do not parse would compare against 0 or nothing, and might hold for that.
    auto words = wordsOf(value);
    // Tests whether each word parses as a count, not what it is worth: the optional converts to
    // true for "0" too. With no words at all the result is true.
    bool counts = std::all_of(words.begin(), words.end(), [](const auto& w) { return countWord(w); });
    std::string form;
    if ((what == "player" || what == "played" || what == "volume") && !numberWord(value)) {
        form = "NUMBER";
    } else if ((what == "rows" || what == "downloads") && !countWord(value)) {
        form = "COUNT";
    } else if (what == "history" && (words.empty() || words.size() > 2 || !countWord(words.back()))) {
        // Counts the words before back() is used, which an empty list would not allow.
        form = "[ALBUM] COUNT";
    } else if (what == "went" && !counts) {
        form = "STATE...";
    } else if (what == "place" && (words.size() < 3 || !numberWord(words[0]) || !numberWord(words[1]))) {
        form = "Y1 Y2 TEXT";
    } else if ((what == "text" || what == "text-part" || what == "whole") && value.empty()) {
        form = "TEXT";
    }
    if (!form.empty()) {
        reason = "expect " + what + " " + form;
        return false;
    }
    const auto& table = checks();
    auto found =
        std::find_if(table.begin(), table.end(), [&](const ExpectCheck& c) { return what == c.what; });
    if (found == table.end()) {
        // An unknown check is answered with the list of all known ones, built from the table, with
        // a space before the first name and a bar before the others.
        reason = "expect";
        for (const auto& known : table) {
            reason += (&known == &table.front() ? " " : "|") + std::string(known.what);
        }
        return false;
    }
    Check check{what, value, words, call.window, reason};
    return (this->*found->run)(check);
}

std::string PalvueScript::help() {
    // Each command on a line of its own, what it does wrapped beneath, as a person reads a manual.
    auto entry = [](const std::string& form, const std::string& text) {
        std::string out = "  " + form + "\n";
        std::string row = "      ";
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            if (row.size() + word.size() + 1 > 100 && row.size() > 6) {
                out += row + "\n";
                row = "      ";
            }
            row += (row.size() > 6 ? " " : "") + word;
        }
        return out + row + "\n";
    };
    std::string text =
        "The event script: one command a line, run against the key window on the main run loop.\n"
        "Blank lines and lines starting with \"#\" are skipped. A line whose words do not fit its command\n"
        "(a number that is none, a missing label, a word after a command that takes none) fails, and so "
        "does\n"
        "a check that does not hold: palvue then names the line and stops. Each time the visible screen\n"
        "changes, a line \"screen: ...\" is written; while a play page or movie page is on screen, each "
        "change\n"
        "of its player's state writes \"player: state N, played S s\", and so does every further 5 s of "
        "play.\n"
        "\nCommands:\n";
    for (const auto& command : commands()) {
        text += entry(std::string(command.name) + (*command.words ? " " : "") + command.words, command.help);
    }
    text += "\nChecks (expect WHAT ..., or within SECONDS expect WHAT ...):\n";
    for (const auto& check : checks()) {
        text +=
            entry("expect " + std::string(check.what) + (*check.words ? " " : "") + check.words, check.help);
    }
    return text;
}

// Tries the ways to tap in the order of what lies on top: alert button, shown view, control of
// faded bars, navigation bar button, segment. The first one that finds its target decides the
// result, so a view that is found but covered fails here and is not looked for by the later ways.
// Only the alert's button and the presses by action go without a finger.
bool PalvueScript::runTap(Call& call) {
    const std::string& rest = call.rest;
    const auto& window = call.window;
    std::string& reason = call.reason;
    if (rest.empty()) {
        reason = "tap LABEL";
        return false;
    }
    // An alert or action sheet lies above everything: its buttons come first.
    if (AlertRegistry::pressButton(rest)) {
        RunLoop::main().runFor(UITouchInjector::kTapPause);
        return true;
    }
    if (auto view = findView(rest)) {
        // A control drawn only by a picture the bundle lacks has no size: no finger can land on it, so
        // it is pressed by its action, as a bar button is.
        auto control = std::dynamic_pointer_cast<UIControl>(view);
        if (control && (view->bounds().size.width <= 0 || view->bounds().size.height <= 0)) {
            control->sendActionsForControlEvents(UIControlEventTouchUpInside);
            RunLoop::main().runFor(UITouchInjector::kTapPause);
            return true;
        }
        return tapView(window, view, reason);
    }
    // Comes after the search of shown views, because it may tap the video and wait for many
    // seconds. It returns at once on pages without a video or without such a control.
    if (auto control = controlUnderFadedBars(window, rest)) {
        return tapView(window, control, reason);
    }
    if (auto button = findBarButton(rest)) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        return true;
    }
    if (auto [control, segment] = findSegment(window, rest); control) {
        // The finger lands in the middle of that segment.
        auto bounds = control->bounds();
        // Takes the segments as equally wide. In a control 300 wide with three segments, the last
        // one (index 2) is tapped 250 from the left edge, as 100 times 2.5.
        double width = bounds.size.width / static_cast<double>(control->numberOfSegments());
        auto point = control->convertPointToView(
            {bounds.origin.x + width * (static_cast<double>(segment) + 0.5), CGRectGetMidY(bounds)}, nullptr);
        auto landed = UITouchInjector::tapAt(window, point);
        // Only the control itself counts here, since it works out the segment from the point of
        // the touch.
        if (landed != control) {
            reason = "the finger landed on " + (landed ? landed->className() : std::string("nothing"));
            return false;
        }
        RunLoop::main().runFor(UITouchInjector::kTapPause);
        return true;
    }
    reason = "nothing shows \"" + rest + "\"";
    return false;
}

bool PalvueScript::runPress(Call& call) {
    const std::string& rest = call.rest;
    const auto& window = call.window;
    std::string& reason = call.reason;
    auto page = std::dynamic_pointer_cast<QVPlayerViewController>(visibleScreen());
    auto movie = visibleMoviePlayer();
    // One of the two is set from here on, which is what the choices below rely on when they read
    // movie without a test after finding no page.
    if (!page && !movie) {
        reason = "no play page or movie page on screen";
        return false;
    }
    // The movie page has the picture and its title bar's back button.
    std::shared_ptr<UIView> video = page ? page->gestureView : movie->gestureView;
    std::shared_ptr<UIView> control = page                                ? playPageControl(*page, rest)
                                      : rest == "video"                   ? video
                                      : rest == "back" && movie->navLayer ? movie->navLayer->navButton
                                                                          : nullptr;
    if (!control) {
        reason = page ? "press video|back|lock|rotate|play|next|more|download|favourite|share"
                      : "press video|back";
        return false;
    }
    // The bars fade in and out: a person taps the video to bring them back, and waits for a fade to
    // end, since nothing on screen takes a finger while it is animated.
    // A button drawn only by a picture the bundle lacks has no size: no finger can land on it, so once it
    // shows, it is pressed as a bar button is, by its action.
    auto pictureOnly = std::dynamic_pointer_cast<UIControl>(control);
    // Emptied again for a control with a size, so from here on a set pointer means "press by
    // action". A control that is no UIControl stays null and is always tapped.
    if (pictureOnly && control->bounds().size.width > 0 && control->bounds().size.height > 0) {
        pictureOnly = nullptr;
    }
    auto takesFinger = [&] {
        if (!isShown(control)) {
            return false;
        }
        if (pictureOnly) {
            return true;
        }
        auto bounds = control->bounds();
        auto center = control->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr);
        auto landed = window->hitTest(center);
        return landed && (landed == control || landed->isDescendantOfView(control.get()));
    };
    // First waits up to 2 s, which is enough when a fade is under way. The video is tapped only if
    // the control is still not shown then; a control that is shown but covered is left alone, as a
    // tap would hide the bars. For "video" itself there is nothing to bring back.
    if (!RunLoop::main().runUntil(takesFinger, 2) && control != video && video && !isShown(control)) {
        std::string ignored;
        tapView(window, video, ignored);
        RunLoop::main().runUntil(takesFinger, 5);
    }
    if (!isShown(control)) {
        reason = "the " + rest + " control is hidden";
        return false;
    }
    if (pictureOnly) {
        pictureOnly->sendActionsForControlEvents(UIControlEventTouchUpInside);
        RunLoop::main().runFor(UITouchInjector::kTapPause);
        return true;
    }
    return tapView(window, control, reason);
}

bool PalvueScript::runDrag(Call& call) {
    const std::string& rest = call.rest;
    const auto& window = call.window;
    std::string& reason = call.reason;
    auto words = wordsOf(rest);
    std::vector<double> numbers;
    // Words that are no numbers are dropped, and the comparison of the two counts then notices it.
    // "10 20 x 40" gives four words but three numbers and is refused.
    for (const auto& word : words) {
        if (auto number = numberWord(word)) {
            numbers.push_back(*number);
        }
    }
    if ((words.size() != 4 && words.size() != 5) || numbers.size() != words.size() ||
        (numbers.size() == 5 && numbers[4] <= 0)) {
        reason = "drag X1 Y1 X2 Y2 [SECONDS]";
        return false;
    }
    double seconds = numbers.size() == 5 ? numbers[4] : 0.3;
    UITouchInjector::drag(window, {numbers[0], numbers[1]}, {numbers[2], numbers[3]}, seconds);
    return true;
}

// The firm finger stays down from one script line to the next, so it lives in a member. "peek
// LABEL" puts it down and "pop" or "lift" takes it away; in between, other lines can check the
// preview. Those two words are commands here and cannot be used as labels.
bool PalvueScript::runPeek(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    if (rest.empty()) {
        reason = "peek LABEL | pop | lift";
        return false;
    }
    if (rest == "pop" || rest == "lift") {
        if (!firmFinger_) {
            reason = "no firm press is held";
            return false;
        }
        // The harder press must come before the finger lifts, since lifting ends the preview.
        // After that, both words go the same way.
        if (rest == "pop") {
            firmFinger_->touchPress(UIViewControllerPreviewing::kPopForce);
        }
        firmFinger_->touchUp();
        firmFinger_.reset();
        RunLoop::main().runFor(UITouchInjector::kTapPause);
        return true;
    }
    auto view = findView(rest);
    if (!view) {
        reason = "nothing shows \"" + rest + "\"";
        return false;
    }
    // A finger still held from an earlier peek is let go before the new one is put down, so there
    // is at most one.
    firmFinger_.reset();
    auto bounds = view->bounds();
    auto center = view->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr);
    firmFinger_ = std::make_unique<UITouchInjector>(call.window);
    if (!firmFinger_->touchDown(center)) {
        firmFinger_.reset();
        reason = "the finger landed on nothing";
        return false;
    }
    // The finger rests as long as a tap would before it presses harder.
    RunLoop::main().runFor(UITouchInjector::kTapHold);
    // The force rises in two steps, from an ordinary press to the one that starts a preview, as it
    // would under a real finger.
    firmFinger_->touchPress(1);
    firmFinger_->touchPress(UIViewControllerPreviewing::kPeekForce);
    RunLoop::main().runFor(UITouchInjector::kTapPause);
    return true;
}

bool PalvueScript::runScroll(Call& call) {
    const std::string& rest = call.rest;
    const auto& window = call.window;
    std::string& reason = call.reason;
    // Drags again and again until the text shows: a list that loads its next page late on a busy
    // machine only takes more drags.
    double seconds = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string until, text;
    std::istringstream parts(rest);
    // Everything after "until" is the text, spaces included; std::ws only removes those in front
    // of it. The word itself is compared so that a forgotten coordinate is noticed and does not
    // shift the rest.
    if (!(parts >> seconds >> x1 >> y1 >> x2 >> y2 >> until) || seconds <= 0 || until != "until" ||
        !std::getline(parts >> std::ws, text) || text.empty()) {
        reason = "scroll SECONDS X1 Y1 X2 Y2 until TEXT";
        return false;
    }
    auto& loop = RunLoop::main();
    double end = loop.now() + seconds;
    // Looks before the first drag, so a text that already shows costs no movement. The time limit
    // is tested between drags only, and a drag once begun is followed by its second of looking.
    while (!findView(text)) {
        if (loop.now() >= end) {
            reason = "nothing showed \"" + text + "\" within " + std::to_string(int(seconds)) + " s of drags";
            return false;
        }
        dragToRest(window, {x1, y1}, {x2, y2});
        double settle = loop.now() + 1;
        // Keeps looking while the list settles and stops as soon as the text appears, so the next
        // line of the script finds the list where the text was seen.
        while (loop.now() < settle && !findView(text)) {
            loop.runFor(kScriptSlice);
            observe();
        }
    }
    return true;
}

// Serves both "type" and "return", told apart by the command word. The text goes to whatever has
// the keyboard, so a script has to tap a field first. A text view is tried before a text field,
// and anything else with the keyboard is an error.
bool PalvueScript::runType(Call& call) {
    const std::string& command = call.command;
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    if (command == "type" && rest.empty()) {
        reason = "type TEXT";
        return false;
    }
    auto responder = UIView::currentFirstResponder();
    if (auto area = std::dynamic_pointer_cast<UITextView>(responder)) {
        if (command == "type") {
            area->typeText(rest);
        } else {
            area->pressReturn();
        }
        return true;
    }
    auto field = std::dynamic_pointer_cast<UITextField>(responder);
    if (!field) {
        reason = "no text field is editing";
        return false;
    }
    if (command == "type") {
        field->typeText(rest);
    } else {
        field->pressReturn();
    }
    return true;
}

bool PalvueScript::runClear(Call& call) {
    std::string& reason = call.reason;
    auto field = std::dynamic_pointer_cast<UITextField>(UIView::currentFirstResponder());
    // A person can only press a clear button that is showing, so its presence is required here and
    // the field is not simply emptied.
    if (!field || !field->isClearButtonVisible()) {
        reason = field ? "the field shows no clear button" : "no text field is editing";
        return false;
    }
    field->pressClearButton();
    return true;
}

bool PalvueScript::runPick(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    // A person picks a photo in the system picker: W x H pixels, a gradient so a crop shows.
    int width = 0, height = 0;
    std::istringstream numbers(rest);
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(visibleScreen());
    if (!(numbers >> width >> height) || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        reason = "pick WIDTH HEIGHT (1 to 4096)";
        return false;
    }
    if (!picker) {
        reason = "no picture picker on screen";
        return false;
    }
    auto photo = UIImage::bitmap({static_cast<double>(width), static_cast<double>(height)}, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red grows from left to right and green from top to bottom, so a cropped or turned
            // picture can be told from the whole. In a photo 256 wide, column 128 gets red 127. At
            // the largest size the product is 4095 times 255, well within an int.
            photo->pixels()[static_cast<size_t>(y) * width + x] = {
                static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height), 128, 255};
        }
    }
    if (!picker->pickImage(photo)) {
        reason = "the picker took no picture";
        return false;
    }
    return true;
}

bool PalvueScript::runOpen(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    if (rest.empty()) {
        reason = "open URL";
        return false;
    }
    UIApplication::sharedApplication().handleOpenURL(rest, "");
    return true;
}

bool PalvueScript::runEvent(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    auto& application = UIApplication::sharedApplication();
    if (rest == "background") {
        application.enterBackground();
    } else if (rest == "foreground") {
        application.enterForeground();
    } else if (rest == "active") {
        application.becomeActive();
    } else if (rest == "resign") {
        application.resignActive();
    } else if (rest == "terminate") {
        application.terminate();
    } else if (rest == "memory") {
        application.receiveMemoryWarning();
    } else if (rest.rfind("shortcut ", 0) == 0 && rest.size() > 9) {
        UIApplicationShortcutItem item;
        item.type = rest.substr(9);
        item.localizedTitle = item.type;
        application.performShortcut(item);
    } else if (rest == "network wifi") {
        Reachability::setNetworkStatus(ReachableViaWiFi);
    } else if (rest == "network cellular") {
        Reachability::setNetworkStatus(ReachableViaWWAN);
    } else if (rest == "network none") {
        Reachability::setNetworkStatus(NotReachable);
    } else {
        reason = "unknown event";
        return false;
    }
    return true;
}

bool PalvueScript::runRotate(Call& call) {
    const std::string& rest = call.rest;
    const auto& window = call.window;
    std::string& reason = call.reason;
    for (const auto& named : kOrientations) {
        if (rest == named.name) {
            UIDevice::currentDevice().setOrientation(named.orientation);
            // Lays the window out at once, so that the next line of the script already meets the
            // turned layout. No window is needed to turn the device.
            if (window) {
                window->layoutIfNeeded();
            }
            return true;
        }
    }
    reason = "rotate portrait|landscape-left|landscape-right";
    return false;
}

bool PalvueScript::runWait(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    auto given = numberWord(rest);
    if (!given || *given < 0) {
        reason = "wait SECONDS";
        return false;
    }
    double seconds = *given;
    // In slices, so screens and players that come up meanwhile are reported as they come.
    auto& loop = RunLoop::main();
    double end = loop.now() + seconds;
    while (loop.now() < end) {
        // The last slice is cut to what is left: a wait of 0.25 s runs 0.1, 0.1 and about 0.05 s.
        // Zero seconds is allowed and does nothing here.
        loop.runFor(std::min(kScriptSlice, end - loop.now()));
        observe();
    }
    return true;
}

bool PalvueScript::runWithin(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    // Checks again every slice until the check holds, so a slow machine only takes longer.
    std::istringstream parts(rest);
    double seconds = 0;
    std::string check;
    // Only "expect" may follow, and the space after it is part of the test. Commands that act,
    // such as tap, are kept out because they would be repeated on each round.
    if (!(parts >> seconds) || seconds <= 0 || !std::getline(parts >> std::ws, check) ||
        check.rfind("expect ", 0) != 0) {
        reason = "within SECONDS expect ...";
        return false;
    }
    auto& loop = RunLoop::main();
    double end = loop.now() + seconds;
    for (;;) {
        bool unused = false;
        // The check comes before the clock, so it is asked at least once, and once more after the
        // last slice has brought the time to its end. Checks that clear their record, such as went
        // and posted, do so only when they hold, which is what allows them to be asked again here.
        if (runCommand(check, reason, unused)) {
            return true;
        }
        if (loop.now() >= end) {
            // The time is quoted as the script wrote it, followed by the reason of the last try
            // only.
            reason = "not within " + rest.substr(0, rest.find(' ')) + " s: " + reason;
            return false;
        }
        loop.runFor(std::min(kScriptSlice, end - loop.now()));
        observe();
    }
}

bool PalvueScript::runHold(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    std::istringstream words(rest);
    std::string path;
    std::string seconds;
    std::string extra;
    // A third word is read only to notice that there is one. The seconds are kept as text and
    // passed on unchanged once they have parsed as a number that is not negative.
    words >> path >> seconds >> extra;
    if (path.rfind('/', 0) != 0 || !numberWord(seconds) || *numberWord(seconds) < 0 || !extra.empty()) {
        reason = "hold PATH SECONDS";
        return false;
    }
    if (!httpBody(searchServiceHost() + "/dev/hold?path=" + path + "&seconds=" + seconds)) {
        reason = "the devserver did not take the hold";
        return false;
    }
    return true;
}

bool PalvueScript::runRefuse(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    if (rest.rfind("history ", 0) != 0) {
        reason = "refuse history COUNT";
        return false;
    }
    // The user service refuses the next N history batches.
    if (!countWord(rest.substr(8))) {
        reason = "refuse history COUNT";
        return false;
    }
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    if (!hosts || !httpBody(hosts->user + "/dev/history/refuse?count=" + rest.substr(8))) {
        reason = "the user service did not answer";
        return false;
    }
    return true;
}

bool PalvueScript::runSms(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    std::istringstream parts(rest);
    std::string first, phone;
    parts >> first >> phone;
    if (first.empty() || (first == "expire" && phone.empty())) {
        reason = "sms PHONE or sms expire PHONE";
        return false;
    }
    if (first == "expire") {
        // Any answer with status 200 counts, and its body is not read.
        if (!userServiceHelper("/dev/sms/expire", phone)) {
            reason = "the user service did not answer";
            return false;
        }
        return true;
    }
    auto reply = userServiceHelper("/dev/sms/code", first);
    auto parsed = nlohmann::json::parse(reply.value_or(""), nullptr, false);
    // The code is asked for before the field is looked up, so with both wrong the script hears
    // about the code first. It must come as a string, which keeps leading zeros.
    if (!parsed.is_object() || !parsed.contains("code") || !parsed["code"].is_string()) {
        reason = "no code was sent to " + first;
        return false;
    }
    auto field = std::dynamic_pointer_cast<UITextField>(UIView::currentFirstResponder());
    if (!field) {
        reason = "no text field is editing";
        return false;
    }
    field->typeText(parsed["code"].get<std::string>());
    return true;
}

bool PalvueScript::runSay(Call& call) {
    // The recogniser made last is the one taken, and it must be listening. A script therefore has
    // to open the voice search before it speaks.
    auto recognizer = IFlyRecognizerView::lastMade();
    if (call.rest.empty()) {
        call.reason = "say TEXT";
        return false;
    }
    if (!recognizer || !recognizer->isListening()) {
        call.reason = "no voice recogniser is listening";
        return false;
    }
    // The recogniser's answer: the texts it heard as the keys of the first element.
    recognizer->deliverResult(nlohmann::json::array({nlohmann::json::object({{call.rest, ""}})}), true);
    return true;
}

bool PalvueScript::runSdk(Call& call) {
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    std::istringstream parts(rest);
    std::string platform, action, first, second;
    // Four words at most are looked at, and those not given stay empty, which the branches below
    // test. A nickname or token is a single word, since spaces divide.
    parts >> platform >> action >> first >> second;
    std::optional<std::string> answer;
    if (action == "installed") {
        if (platform == "wechat") {
            WXApi::setInstalled(true);
        } else if (platform == "qq") {
            QQApi::setInstalled(true);
        } else if (platform == "weibo") {
            WeiboSDK::setInstalled(true);
        } else {
            reason = "sdk wechat|qq|weibo installed";
            return false;
        }
        return true;
    }
    if (action == "profile" && platform == "qq") {
        if (second.empty()) {
            reason = "sdk qq profile NICKNAME GENDER";
            return false;
        }
        // nickname, then gender; the picture lies on the devserver.
        const auto& hosts = TovikAPI::sharedInstance()._hosts;
        TencentOAuth::setUserInfo(std::map<std::string, std::string>{
            {"nickname", first},
            {"gender", second},
            {"figureurl_qq_2", (hosts ? hosts->user : std::string()) + "/dev/bytes/256"}});
        return true;
    }
    if (action == "share") {
        // The outside app ends the share it was last asked for, well (ok) or not (fail).
        bool ok = first == "ok";
        if (first != "ok" && first != "fail") {
            reason = "sdk wechat|qq|weibo share ok|fail";
            return false;
        }
        // Only a share that was really asked for can be answered. The lists are not emptied here,
        // so this tests for any request since they were begun. A platform word that is not known
        // also ends here, before an answer is chosen, so the last branch of the choice below
        // stands for weibo alone.
        bool asked = platform == "wechat"  ? !WXApi::messageRequests().empty()
                     : platform == "qq"    ? !QQApiInterface::messageRequests().empty()
                     : platform == "weibo" ? !WeiboSDK::messageRequests().empty()
                                           : false;
        if (!asked) {
            reason = platform + " was asked to share nothing";
            return false;
        }
        answer = platform == "wechat" ? WXApi::shareAnswerURL(ok ? 0 : -2)
                 : platform == "qq"   ? QQApiInterface::shareAnswerURL(ok ? "0" : "-4")
                                      : WeiboSDK::shareAnswerURL(ok ? 0 : -1);
    } else if (action == "answer" && platform == "wechat" && !first.empty()) {
        answer = WXApi::authAnswerURL(first);
    } else if (action == "answer" && platform == "qq" && !second.empty()) {
        answer = TencentOAuth::authAnswerURL(first, second);
    } else if (action == "answer" && platform == "weibo" && !second.empty()) {
        answer = WeiboSDK::authAnswerURL(first, second);
    } else {
        reason =
            "sdk wechat|qq|weibo installed, sdk wechat answer CODE, sdk qq|weibo answer TOKEN ID, "
            "sdk qq profile NICKNAME GENDER, sdk wechat|qq|weibo share ok|fail";
        return false;
    }
    if (!answer) {
        reason = platform + " was asked for nothing";
        return false;
    }
    // The answer goes the way a real one would: the outside app hands a URL back to this one, with
    // the platform's name as the source. The app's own handling of the answer is thus run too.
    UIApplication::sharedApplication().handleOpenURL(*answer, platform);
    return true;
}

bool PalvueScript::runPicture(Call& call) {
    const std::string& line = call.line;
    const std::string& rest = call.rest;
    std::string& reason = call.reason;
    // As a person takes a screenshot once the screen has settled: a page still sliding in would show two.
    RunLoop::main().runUntil([] { return UIViewController::transitionsUnderWay() == 0; },
                             PalvuePictures::kSettleSeconds);
    // Stands in when no pictures folder was given; the empty name means the current directory. It
    // lives only for this call.
    PalvuePictures here("");
    return (pictures_ ? *pictures_ : here).writeNamed(rest, currentLine_, line, reason);
}

bool PalvueScript::runDump(Call& call) {
    const std::string& rest = call.rest;
    const auto& window = call.window;
    std::string& reason = call.reason;
    if (rest == "views") {
        out_ << (window ? window->recursiveDescription() : std::string("no window\n"));
    } else if (rest == "screens") {
        out_ << screenStack();
    } else {
        reason = "dump views or dump screens";
        return false;
    }
    return true;
}

bool PalvueScript::runQuit(Call& call) {
    bool& quit = call.quit;
    quit = true;
    return true;
}

bool PalvueScript::expectScreen(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto screen = visibleScreen();
    // A screen that came and went between two checks still counts, so a script need not catch a
    // short-lived one in time. The visible screen is asked as well, because one that has been up
    // since before the previous check is no longer in the list.
    bool shownAndGone = std::find(shownScreens_.begin(), shownScreens_.end(), value) != shownScreens_.end();
    if (!shownAndGone && (!screen || screen->className() != value)) {
        reason = "the screen is " + describeScreen(screen);
        return false;
    }
    return true;
}

bool PalvueScript::expectText(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    value = withLineBreaks(value);
    auto alert = AlertRegistry::topAlert();
    // The alert's title or message must be equal to the text as a whole. Three places are asked,
    // the alert, the messages that have gone since the last check, and the shown views; one is
    // enough.
    bool onAlert = alert && (alert->alertTitle() == value || alert->alertMessage() == value);
    bool shownAndGone = std::find(goneMessages_.begin(), goneMessages_.end(), value) != goneMessages_.end();
    if (!onAlert && !shownAndGone && !findView(value)) {
        reason = "nothing shows \"" + value + "\"";
        return false;
    }
    return true;
}

bool PalvueScript::expectTextPart(Check& check) {
    std::string& value = check.value;
    const auto& window = check.window;
    std::string& reason = check.reason;
    value = withLineBreaks(value);
    // Unlike expectText, this looks at shown views only: an alert or a message that has already
    // gone does not satisfy it.
    if (!findIn(window, value, TextMatch::Part)) {
        reason = "nothing shows a text holding \"" + value + "\"";
        return false;
    }
    return true;
}

bool PalvueScript::expectMenu(Check& check) {
    std::string& value = check.value;
    const auto& window = check.window;
    std::string& reason = check.reason;
    if (value.rfind("user ", 0) == 0) {
        // The user form reads the header whether or not the menu is open, since the header exists
        // as soon as the menu does. The label is held weakly by the header and is locked for the
        // time of the check.
        auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController());
        auto menu =
            reveal ? std::dynamic_pointer_cast<QVMenuViewController>(reveal->menuViewController) : nullptr;
        auto label = menu && menu->headerView ? menu->headerView->userNameLabel.lock() : nullptr;
        auto name = value.substr(5);
        if (!label || label->text() != name) {
            reason = label ? "the menu's header shows \"" + label->text() + "\"" : "the menu has no header";
            return false;
        }
        return true;
    }
    auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController());
    bool open = reveal && reveal->menuShowed;
    // Compares two truths: asked for open, and is open. A root that is no side-menu container
    // counts as closed.
    if ((value == "open") != open) {
        reason = std::string("the menu is ") + (open ? "open" : "closed");
        return false;
    }
    return true;
}

bool PalvueScript::expectHttp(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return httpAnswers200(value, reason);
}

bool PalvueScript::expectOpened(Check& check) {
    const auto& opened = UIApplication::sharedApplication().openedURLs();
    // The address must be equal to one the app has asked for at any time, not only the last, while
    // the reason names the last.
    if (std::find(opened.begin(), opened.end(), check.value) != opened.end()) {
        return true;
    }
    check.reason = opened.empty() ? "the app opened no URL" : "the app last opened " + opened.back();
    return false;
}

bool PalvueScript::expectAsked(Check& check) {
    const std::string& what = check.what;
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto space = value.find(' ');
    auto path = value.substr(0, space);
    auto words = space == std::string::npos ? std::string() : value.substr(space + 1);
    bool asked = devserverWasAsked(path, words, reason);
    if (what == "unasked" && asked) {
        reason = "the devserver logged a request to " + path + " with " + words;
    }
    // "unasked" needs more than a failed search: the reason must say that no such request was
    // logged. A log that could not be read, or one with some matches but fewer than the count
    // given, therefore fails "unasked" too.
    return what == "asked" ? asked : !asked && reason.rfind("the devserver logged no ", 0) == 0;
}

bool PalvueScript::expectShared(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return sharedTo(value, reason);
}

bool PalvueScript::expectReport(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return lastShareReportHas(value, reason);
}

bool PalvueScript::expectSession(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    if (value.rfind("picture ", 0) == 0 || value.rfind("name ", 0) == 0) {
        // The stored record's head-picture address holds the text, or its nickname is the text: what
        // the next launch would show.
        bool picture = value.rfind("picture ", 0) == 0;
        // A new store object on the same path reads the file itself, so a record that the app
        // holds only in memory does not count.
        auto record = SecureStore(SecureStore::standard()->path()).stringForKey(QVUserSession::kUserinfoKey);
        auto parsed = nlohmann::json::parse(record.value_or(""), nullptr, false);
        std::string field =
            parsed.is_object() && parsed.value(picture ? "imageUrl" : "userNme", nlohmann::json()).is_string()
                ? parsed[picture ? "imageUrl" : "userNme"].get<std::string>()
                : std::string();
        auto wanted = value.substr(picture ? 8 : 5);
        if (picture ? field.find(wanted) == std::string::npos : field != wanted) {
            reason = std::string("the stored ") + (picture ? "head picture" : "nickname") + " is \"" + field +
                     "\"";
            return false;
        }
        return true;
    }
    // Read afresh from the file, as the next launch would.
    bool stored =
        SecureStore(SecureStore::standard()->path()).stringForKey(QVUserSession::kUserinfoKey).has_value();
    if (value != "stored" && value != "empty") {
        reason = "expect session stored|empty|picture TEXT|name TEXT";
        return false;
    }
    if (stored != (value == "stored")) {
        reason = stored ? "a session is stored" : "no session is stored";
        return false;
    }
    return true;
}

bool PalvueScript::expectPosted(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    std::string seen;
    for (const auto& name : posted_) {
        seen += (seen.empty() ? "" : " ") + name;
    }
    // The whole sequence must agree, names, order and number, so a notification posted twice is
    // noticed. An empty value asks that none was posted. The record is cleared only when the check
    // holds, which lets "within" wait for one still to come.
    if (seen != value) {
        reason = "posted: " + (seen.empty() ? std::string("nothing") : seen);
        return false;
    }
    posted_.clear();
    return true;
}

bool PalvueScript::expectOrientation(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto now = orientationName(UIDevice::currentDevice().orientation());
    if (now != value) {
        reason = "the device is in " + now;
        return false;
    }
    return true;
}

bool PalvueScript::expectLayout(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto screen = visibleScreen();
    if (!screen || (value != "portrait" && value != "landscape")) {
        reason = screen ? "expect layout portrait|landscape" : "no screen";
        return false;
    }
    auto size = screen->view()->bounds().size;
    // Goes by the size of the screen's view and not by the device's orientation, which
    // expectOrientation reads. A square counts as portrait.
    auto now = size.width > size.height ? "landscape" : "portrait";
    if (now != value) {
        reason = "the screen is laid out " + std::string(now);
        return false;
    }
    return true;
}

bool PalvueScript::expectLevel(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto page = std::dynamic_pointer_cast<QVPlayerViewController>(visibleScreen());
    if (!page || !page->bottomView) {
        reason = "no play page on screen";
        return false;
    }
    // The level button names the level in use, also while the bars are hidden.
    auto shown = page->bottomView->resolutionListButton->currentTitle();
    if (shown != value) {
        reason = "the level is " + shown;
        return false;
    }
    return true;
}

bool PalvueScript::expectEpisode(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto page = std::dynamic_pointer_cast<QVPlayerViewController>(visibleScreen());
    if (!page) {
        reason = "no play page on screen";
        return false;
    }
    // Compared as text, so the number has to be written plainly: "3" matches episode 3 and "03"
    // does not.
    if (std::to_string(page->curIndex) != value) {
        reason = "the page plays episode " + std::to_string(page->curIndex);
        return false;
    }
    return true;
}

bool PalvueScript::expectVolume(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto player = visiblePlayer();
    if (!player || !player->player()) {
        reason = "no play page with a player on screen";
        return false;
    }
    double volume = player->player()->volume();
    // The small tolerance allows for a volume kept in single precision, where 0.3 is not exactly
    // the 0.3 parsed here.
    if (std::abs(volume - std::strtod(value.c_str(), nullptr)) > 0.001) {
        reason = "the video's volume is " + std::to_string(volume);
        return false;
    }
    return true;
}

bool PalvueScript::expectListened(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    std::istringstream ids(value);
    std::string id;
    while (ids >> id) {
        if (!QVWhetherReadModel::judgeWhetherRead(std::strtoll(id.c_str(), nullptr, 10))) {
            reason = "comment " + id + " is not marked listened";
            return false;
        }
    }
    return true;
}

bool PalvueScript::expectWent(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    // The states, in this order, among those the player went through since the last such check.
    std::istringstream wanted(value);
    std::size_t at = 0;
    std::uint64_t state = 0;
    // Other states may lie between the wanted ones. After 3, 1, 2, 1 the check "1 1" holds, as the
    // search goes on behind each match, while "2 3" fails because the 3 came earlier. With no
    // states given the check holds and only clears the record.
    while (wanted >> state) {
        while (at < playerStates_.size() && playerStates_[at] != state) {
            ++at;
        }
        if (at == playerStates_.size()) {
            reason = "the player went through " + joinedStates(playerStates_);
            return false;
        }
        ++at;
    }
    playerStates_.clear();
    return true;
}

bool PalvueScript::expectPlace(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    // A view showing TEXT whose top lies between two heights of the window.
    std::istringstream words(value);
    double top = 0;
    double bottom = 0;
    words >> top >> bottom;
    std::string text;
    std::getline(words, text);
    // An all-blank rest gives npos, which min turns into the text's own length, so substr returns
    // an empty string and does not throw.
    text = text.substr(std::min(text.size(), text.find_first_not_of(' ')));
    auto window = UIWindow::keyWindow();
    auto found = findView(text);
    if (!window || !found) {
        reason = "nothing shows " + text;
        return false;
    }
    // The view's frame is relative to its parent, so its bounds are converted to the window, the
    // same coordinates that drag uses. Both limits are included.
    double y = found->convertRectToView(found->bounds(), window.get()).origin.y;
    if (y < top || y > bottom) {
        reason = text + " lies at " + std::to_string(y);
        return false;
    }
    return true;
}

bool PalvueScript::expectWhole(Check& check) {
    const std::string& value = check.value;
    std::string& reason = check.reason;
    // The view found must itself be a label, since only a label can tell its lines. A text field
    // or button showing the same text does not do.
    auto label = std::dynamic_pointer_cast<UILabel>(findView(value));
    if (!label) {
        reason = "no label shows \"" + value + "\"";
        return false;
    }
    // Line breaks drop the spaces they break at.
    auto withoutSpaces = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    };
    // Adds up the lines that are really drawn and keeps the widest. A label too low for its text
    // leaves lines out, and one that shortens its text shows other characters; both make the
    // joined text differ. A line wider than the drawing area is caught by the second test.
    std::string shown;
    double widest = 0;
    for (const auto& line : label->visibleLines()) {
        shown += line.text;
        widest = std::max(widest, line.width);
    }
    // The width is that of the area the text is drawn in, which may be narrower than the label.
    double width = label->textDrawingRect(label->bounds()).size.width;
    if (withoutSpaces(shown) != withoutSpaces(value) || widest > width) {
        reason = "\"" + value + "\" shows as \"" + shown + "\", " + std::to_string(widest) +
                 " wide in a label " + std::to_string(width) + " wide";
        return false;
    }
    return true;
}

bool PalvueScript::expectPage(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return pageTitled(value, reason);
}

bool PalvueScript::expectEngine(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    // Asked of the engine this app started, on the port it really holds: another program may
    // answer on the usual one.
    auto engine = GlobalSingleton::vrnEngine();
    int port = engine ? engine->port() : 0;
    if (port <= 0) {
        reason = "the engine does not run";
        return false;
    }
    if (value == "playing" || value == "stopped") {
        // The engine keeps a channel for the source the app last handed it until it is asked to
        // stop it: its play state answers 200 while it is there and 404 once it is gone.
        if (vrnCurrentUrl().empty()) {
            reason = "the app has handed the engine no source";
            return false;
        }
        long status = httpStatusOf(engine->statePlayUrl(vrnCurrentUrl()));
        // Each word asks for one exact status, so "stopped" needs a clear 404. An engine that does
        // not answer gives 0 and satisfies neither.
        if (status != (value == "playing" ? 200 : 404)) {
            reason = "its play state answers " + std::to_string(status);
            return false;
        }
        return true;
    }
    // The value is joined straight to the port, so the path has to begin with a slash.
    return httpAnswers200("http://127.0.0.1:" + std::to_string(port) + value, reason);
}

bool PalvueScript::expectPlayer(Check& check) {
    const std::string& what = check.what;
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto shown = shownPlayer();
    if (!shown) {
        reason = "no play page or movie page on screen";
        return false;
    }
    double wanted = std::strtod(value.c_str(), nullptr);
    // The state must be equal, while the played time need only have been reached. One function
    // serves both because they read the same snapshot of the player.
    if (what == "player" && shown->state != static_cast<std::uint64_t>(wanted)) {
        reason = "the player's state is " + std::to_string(shown->state);
        return false;
    }
    if (what == "played" && shown->played < wanted) {
        reason = "the player has played " + std::to_string(shown->played) + " s";
        return false;
    }
    return true;
}

bool PalvueScript::expectDownload(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return downloadIs(value, reason);
}

bool PalvueScript::expectDownloads(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return downloadsAgree(value, reason);
}

bool PalvueScript::expectHistory(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return historyRowsAre(value, reason);
}

bool PalvueScript::expectServed(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    return servedHistoryIs(value, reason);
}

bool PalvueScript::expectRows(Check& check) {
    std::string& value = check.value;
    std::string& reason = check.reason;
    auto list = std::dynamic_pointer_cast<QVEditableViewController>(visibleScreen());
    auto wanted = std::strtoul(value.c_str(), nullptr, 10);
    // Counts the items the list page holds, not the cells on screen, so rows further down that
    // need scrolling are included. Both list pages are reached through their common base class.
    if (!list || list->items().size() != wanted) {
        reason = list ? "the list shows " + std::to_string(list->items().size()) + " rows"
                      : "the screen is " + describeScreen(visibleScreen());
        return false;
    }
    return true;
}

bool PalvueScript::expectOffline(Check& check) {
    std::string& reason = check.reason;
    auto player = visiblePlayer();
    // The slash closes the address: without it, a base ending in port 80 would also be the
    // beginning of one with port 8080.
    std::string local = GlobalSingleton::getHTTPServerBaseUrl() + "/";
    if (!player || !player->videoUrl() || player->videoUrl()->absoluteString().rfind(local, 0) != 0) {
        reason = player && player->videoUrl() ? "the player reads " + player->videoUrl()->absoluteString()
                                              : "no player with an address on screen";
        return false;
    }
    return true;
}

// Looks at what is needed before the app can start and returns text ready to be printed, or
// nothing when both parts are there. Whether the key is set is told by the caller; this function
// does not read the environment, and it tests only that the configuration file exists, not that
// the key opens it.
std::optional<std::string> palvueBundleProblem(const std::string& bundleFolder, bool keySet) {
    const std::string howTo =
        "  make one for a devserver (build/bin/devserver --port 0 prints its address) with\n"
        "    export PALVUE_CONFIG_KEY=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \\n')\n"
        "    build/bin/mkconfig --in tools/mkconfig/loopback-config.plist --out " +
        bundleFolder + "/Config.dat --devserver http://127.0.0.1:PORT\n    cp -r App/Resources/. " +
        bundleFolder +
        "/\n"
        "  or let tools/palvue/road SCRIPT set up a devserver, bundle and home and run the script there.\n";
    // The file is asked for before the key, because the instructions make both in one go: with
    // neither in place, the reader hears of the file and the steps cover the key too.
    if (!std::filesystem::exists(std::filesystem::path(bundleFolder) / "Config.dat")) {
        return "palvue: no Config.dat in " + bundleFolder + ": the app would reach no server;\n" + howTo;
    }
    if (!keySet) {
        return "palvue: PALVUE_CONFIG_KEY is not set: Config.dat is read with the key it was made with;\n" +
               howTo;
    }
    return std::nullopt;
}
