#pragma once
// The event script of the headless app: one command a line, run against the key window on the main run
// loop, so a person or a test can drive the application. The commands and the checks of `expect` are the
// tables in PalvueScript.cpp, each with its words and what it does; `palvue --help` prints them.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/uikit/UITouchInjector.h"

class OvPlayer;
class PalvuePictures;
class QVMoviePlayerController;
class UIViewController;
class UIView;
class UIWindow;

class PalvueScript {
  public:
    explicit PalvueScript(std::ostream& out);
    ~PalvueScript();
    PalvueScript(const PalvueScript&) = delete;
    PalvueScript& operator=(const PalvueScript&) = delete;

    // Runs commands until the end, a quit or a failed command; false when a command failed (the line
    // "failed at line N: COMMAND: reason" has been written).
    bool run(std::istream& in);
    // One command; false with `reason` set when it failed. `quit` is set by the quit command.
    bool runCommand(const std::string& line, std::string& reason, bool& quit);
    // The language: every command and check with its words and what it does.
    static std::string help();
    // Pictures of the window after each step and for `picture`; null: `picture` writes to the current
    // directory. Not owned.
    void setPictures(PalvuePictures* pictures) { pictures_ = pictures; }

    // The screen a person sees: the top of the presented chain, into navigation stacks and the content
    // of the side-menu container.
    static std::shared_ptr<UIViewController> visibleScreen();
    // The screen stack as text: root, presented screens, navigation stacks, the side menu's state.
    static std::string screenStack();
    static std::shared_ptr<UIView> findView(const std::string& label);

  private:
    // What a command's handler is given: the line, its first word, the words after it, the key window.
    struct Call {
        const std::string& line;
        const std::string& command;
        const std::string& rest;
        std::shared_ptr<UIWindow> window;
        std::string& reason;
        bool& quit;
    };
    // A command of the language: its name, the words it takes ("" for none), what it does, its handler,
    // and whether it needs a window on screen.
    struct Command {
        const char* name;
        const char* words;
        const char* help;
        bool (PalvueScript::*run)(Call&);
        bool needsWindow;
    };
    // What a check of `expect` is given: its name, the words after it (already checked for their form
    // where the check has one), the key window.
    struct Check {
        const std::string& what;
        std::string& value;
        const std::vector<std::string>& words;
        std::shared_ptr<UIWindow> window;
        std::string& reason;
    };
    struct ExpectCheck {
        const char* what;
        const char* words;
        const char* help;
        bool (PalvueScript::*run)(Check&);
    };
    static const std::vector<Command>& commands();
    static const std::vector<ExpectCheck>& checks();

    bool runTap(Call& call);
    bool runPress(Call& call);
    bool runDrag(Call& call);
    bool runPeek(Call& call);
    bool runScroll(Call& call);
    bool runType(Call& call);
    bool runClear(Call& call);
    bool runPick(Call& call);
    bool runOpen(Call& call);
    bool runEvent(Call& call);
    bool runRotate(Call& call);
    bool runWait(Call& call);
    bool runWithin(Call& call);
    bool runExpect(Call& call);
    bool runHold(Call& call);
    bool runRefuse(Call& call);
    bool runSms(Call& call);
    bool runSdk(Call& call);
    bool runSay(Call& call);
    bool runPicture(Call& call);
    bool runDump(Call& call);
    bool runQuit(Call& call);
    bool expectScreen(Check& check);
    bool expectText(Check& check);
    bool expectTextPart(Check& check);
    bool expectMenu(Check& check);
    bool expectHttp(Check& check);
    bool expectOpened(Check& check);
    bool expectAsked(Check& check);
    bool expectShared(Check& check);
    bool expectReport(Check& check);
    bool expectSession(Check& check);
    bool expectPosted(Check& check);
    bool expectOrientation(Check& check);
    bool expectLayout(Check& check);
    bool expectLevel(Check& check);
    bool expectEpisode(Check& check);
    bool expectVolume(Check& check);
    bool expectListened(Check& check);
    bool expectWent(Check& check);
    bool expectPlace(Check& check);
    bool expectWhole(Check& check);
    bool expectPage(Check& check);
    bool expectEngine(Check& check);
    bool expectPlayer(Check& check);
    bool expectDownload(Check& check);
    bool expectDownloads(Check& check);
    bool expectHistory(Check& check);
    bool expectServed(Check& check);
    bool expectRows(Check& check);
    bool expectOffline(Check& check);

    void reportScreenChange();
    // Follows the player of the play page on screen (the page replaces it after a failure).
    void watchPlayer();
    void reportPlayerState(std::uint64_t state, double played);
    // A line for every further kProgressStep seconds the watched player has played.
    void reportProgress();
    // What may have changed after run-loop time passed: the screen, the player and its progress.
    void observe();

    std::ostream& out_;
    PalvuePictures* pictures_ = nullptr;
    // The finger of a firm press that peeks, held down until the script pops the peek or lifts it.
    std::unique_ptr<UITouchInjector> firmFinger_;
    int currentLine_ = 0;
    static constexpr const char* kPostedNotifications[] = {
        "login",      "QVUserPostNotiName.Login",
        "willLogout", "QVUserPostNotiName.Logout",
        "logout",     "QVMovieViewControllerExitNotification"};
    std::vector<std::string> posted_;
    // Texts of messages that showed and went again between two looks, since the previous check.
    std::vector<std::string> goneMessages_;
    // Classes of the screens shown since the previous check: a screen that closes on its own (the start
    // screen) may be gone before a slow machine looks.
    std::vector<std::string> shownScreens_;
    std::vector<std::uint64_t> notificationTokens_;
    std::string lastScreen_;
    std::weak_ptr<OvPlayer> watchedPlayer_;
    std::weak_ptr<QVMoviePlayerController> watchedMovie_;
    std::uint64_t watchToken_ = 0;
    std::uint64_t lastPlayerState_ = UINT64_MAX;
    // The states written since the last "expect went".
    std::vector<std::uint64_t> playerStates_;
    static constexpr double kProgressStep = 5;
    double nextProgressSecond_ = kProgressStep;
    // The player observations end with the script.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// What a person must do before the app can reach its servers, when the bundle folder lacks "Config.dat" or
// no key to read it is set; nothing when both are there.
std::optional<std::string> palvueBundleProblem(const std::string& bundleFolder, bool keySet);
