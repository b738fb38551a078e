#include "tools/palvue/PalvueScript.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::string shownText(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view)) {
        return label->text();
    }
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        return button->currentTitle();
    }
    return {};
}

bool isShown(const std::shared_ptr<UIView>& view) {
    for (auto v = view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0.01) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<UIView> findIn(const std::shared_ptr<UIView>& root, const std::string& label) {
    // The topmost match wins: later subviews lie above earlier ones.
    const auto& subviews = root->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = findIn(*it, label)) {
            return found;
        }
    }
    if (isShown(root) && (root->accessibilityLabel == label || shownText(*root) == label)) {
        return root;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> topOf(std::shared_ptr<UIViewController> controller) {
    while (controller) {
        if (auto presented = controller->presentedViewController()) {
            controller = presented;
            continue;
        }
        if (auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(controller)) {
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

void stackLines(const std::shared_ptr<UIViewController>& controller, int depth, std::ostringstream& out) {
    if (!controller) {
        return;
    }
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out << indent << describeScreen(controller);
    if (auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(controller)) {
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
            if (page->presentedViewController()) {
                out << indent << "    presents:\n";
                stackLines(page->presentedViewController(), depth + 3, out);
            }
        }
    } else {
        out << "\n";
    }
    if (controller->presentedViewController() &&
        !std::dynamic_pointer_cast<UINavigationController>(controller)) {
        out << indent << "  presents:\n";
        stackLines(controller->presentedViewController(), depth + 2, out);
    }
}

std::shared_ptr<OvPlayer> visiblePlayer() {
    auto page = std::dynamic_pointer_cast<QVPlayerViewController>(PalvueScript::visibleScreen());
    return page ? page->player : nullptr;
}

bool httpAnswers200(const std::string& address, std::string& reason) {
    auto url = URL::URLWithString(address);
    if (!url) {
        reason = "not an address";
        return false;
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
    if (status != 200) {
        reason = status == 0 ? "no answer" : "status " + std::to_string(status);
        return false;
    }
    return true;
}

}  // namespace

PalvueScript::PalvueScript(std::ostream& out) : out_(out) {}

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

std::shared_ptr<UIView> PalvueScript::findView(const std::string& label) {
    auto window = UIWindow::keyWindow();
    return window ? findIn(window, label) : nullptr;
}

void PalvueScript::reportScreenChange() {
    auto screen = visibleScreen();
    std::string text = describeScreen(screen);
    auto window = UIWindow::keyWindow();
    if (auto reveal = window ? std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController())
                             : nullptr;
        reveal && reveal->menuShowed && !(screen && screen->presentingViewController())) {
        text = "side menu over " + text;
    }
    if (text != lastScreen_) {
        lastScreen_ = text;
        out_ << "screen: " << text << std::endl;
    }
}

void PalvueScript::watchPlayer() {
    auto player = visiblePlayer();
    auto watched = watchedPlayer_.lock();
    if (player == watched) {
        return;
    }
    if (watched) {
        watched->removeObserver(watchToken_);
    }
    watchedPlayer_ = player;
    lastPlayerState_ = UINT64_MAX;
    if (!player) {
        return;
    }
    std::weak_ptr<OvPlayer> weak = player;
    watchToken_ = player->addObserver(
        alive_, "state", NSKeyValueObservingOptionNew, [this, weak](const KeyValueChange& change) {
            if (auto observed = weak.lock()) {
                reportPlayerState(std::any_cast<std::uint64_t>(change.newValue), observed->timePlayed());
            }
        });
    reportPlayerState(player->state(), player->timePlayed());
}

void PalvueScript::reportPlayerState(std::uint64_t state, double played) {
    // The player tells every assignment; only changes are news.
    if (state == lastPlayerState_) {
        return;
    }
    lastPlayerState_ = state;
    char line[96];
    std::snprintf(line, sizeof line, "player: state %llu, played %.1f s",
                  static_cast<unsigned long long>(state), played);
    out_ << line << std::endl;
}

bool PalvueScript::run(std::istream& in) {
    std::string line;
    int number = 0;
    reportScreenChange();
    while (std::getline(in, line)) {
        ++number;
        auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        line = line.substr(start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        std::string reason;
        bool quit = false;
        bool ok = runCommand(line, reason, quit);
        RunLoop::main().runUntilIdle();
        reportScreenChange();
        watchPlayer();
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
    auto window = UIWindow::keyWindow();
    if (command == "quit") {
        quit = true;
        return true;
    }
    if (command == "wait") {
        double seconds = 0;
        std::istringstream(rest) >> seconds;
        // In slices, so screens and players that come up meanwhile are reported as they come.
        constexpr double kSlice = 0.1;
        auto& loop = RunLoop::main();
        double end = loop.now() + seconds;
        while (loop.now() < end) {
            loop.runFor(std::min(kSlice, end - loop.now()));
            reportScreenChange();
            watchPlayer();
        }
        return true;
    }
    if (command == "dump") {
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
    if (command == "open") {
        UIApplication::sharedApplication().handleOpenURL(rest, "");
        return true;
    }
    if (command == "event") {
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
        } else {
            reason = "unknown event";
            return false;
        }
        return true;
    }
    if (!window) {
        reason = "no window";
        return false;
    }
    if (command == "tap") {
        if (auto view = findView(rest)) {
            auto bounds = view->bounds();
            auto center = view->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr);
            auto landed = UITouchInjector::tapAt(window, center);
            // A label inside a cell hands the finger to the cell; anything unrelated covers the view.
            if (!landed || !(landed == view || view->isDescendantOfView(landed.get()) ||
                             landed->isDescendantOfView(view.get()))) {
                reason = "the finger landed on " + (landed ? landed->className() : std::string("nothing"));
                return false;
            }
            RunLoop::main().runFor(UITouchInjector::kTapPause);
            return true;
        }
        if (auto button = findBarButton(rest)) {
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
            return true;
        }
        reason = "nothing shows \"" + rest + "\"";
        return false;
    }
    if (command == "drag") {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, seconds = 0.3;
        std::istringstream numbers(rest);
        if (!(numbers >> x1 >> y1 >> x2 >> y2)) {
            reason = "drag X1 Y1 X2 Y2 [SECONDS]";
            return false;
        }
        numbers >> seconds;
        UITouchInjector::drag(window, {x1, y1}, {x2, y2}, seconds);
        return true;
    }
    if (command == "type") {
        auto field = std::dynamic_pointer_cast<UITextField>(UIView::currentFirstResponder());
        if (!field) {
            reason = "no text field is editing";
            return false;
        }
        field->typeText(rest);
        return true;
    }
    if (command == "expect") {
        std::istringstream parts(rest);
        std::string what;
        parts >> what;
        std::string value;
        std::getline(parts, value);
        if (auto start = value.find_first_not_of(' '); start != std::string::npos) {
            value = value.substr(start);
        }
        if (what == "screen") {
            auto screen = visibleScreen();
            if (!screen || screen->className() != value) {
                reason = "the screen is " + describeScreen(screen);
                return false;
            }
            return true;
        }
        if (what == "text") {
            if (!findView(value)) {
                reason = "nothing shows \"" + value + "\"";
                return false;
            }
            return true;
        }
        if (what == "menu") {
            auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController());
            bool open = reveal && reveal->menuShowed;
            if ((value == "open") != open) {
                reason = std::string("the menu is ") + (open ? "open" : "closed");
                return false;
            }
            return true;
        }
        if (what == "http") {
            return httpAnswers200(value, reason);
        }
        if (what == "engine") {
            // Asked of the engine this app started, on the port it really holds: another program may
            // answer on the usual one.
            auto engine = GlobalSingleton::vrnEngine();
            int port = engine ? engine->port() : 0;
            if (port <= 0) {
                reason = "the engine does not run";
                return false;
            }
            return httpAnswers200("http://127.0.0.1:" + std::to_string(port) + value, reason);
        }
        if (what == "player" || what == "played") {
            auto player = visiblePlayer();
            if (!player) {
                reason = "no play page on screen";
                return false;
            }
            double wanted = std::strtod(value.c_str(), nullptr);
            if (what == "player" && player->state() != static_cast<std::uint64_t>(wanted)) {
                reason = "the player's state is " + std::to_string(player->state());
                return false;
            }
            if (what == "played" && player->timePlayed() < wanted) {
                reason = "the player has played " + std::to_string(player->timePlayed()) + " s";
                return false;
            }
            return true;
        }
        reason = "expect screen|text|menu|http|engine|player|played";
        return false;
    }
    reason = "unknown command";
    return false;
}
