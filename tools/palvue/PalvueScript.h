#pragma once
// The event script of the headless app: one command a line, run against the key window on the main run
// loop, so a person or a test can drive the application.
//   tap LABEL              a view whose accessibility label, title or text is LABEL (also bar buttons);
//                          the finger may land on the view, what holds it, or another view of its cell;
//                          a button of the alert or action sheet on screen comes first; else a segment
//                          of a segmented control with that title; a control without size (its picture
//                          missing from the bundle) is pressed by its action; on the play page and the
//                          movie page a control of the faded bars is brought back by a tap on the video
//   press CONTROL          a control without text on the play page on screen: video (the picture: shows
//                          or hides the bars), back, lock, rotate, play, next, download and share (under
//                          the video);
//                          on the live movie page video and back (its title bar's)
//   drag X1 Y1 X2 Y2 [S]   one finger from a point to a point (window points) over S seconds (0.3)
//   scroll N X1 Y1 X2 Y2 until TEXT   drags (0.1 s each, a second apart) until TEXT shows, for at most
//                          N seconds of run-loop time; the finger stops before it lifts, so the list
//                          does not coast on: drags shorter than the list's height on screen show every
//                          row they pass
//   type TEXT              text into the first responder (a text field or a text view)
//   return                 the keyboard's return key on the first responder
//   clear                  the clear button of the text field being edited
//   open URL               another app hands the application a URL
//   event NAME             background, foreground, active, resign, terminate, memory, or the device's
//                          network changing: network wifi|cellular|none
//   rotate ORIENTATION     the device turns: portrait, landscape-left, landscape-right
//   wait N                 N seconds of run-loop time
//   within N expect ...    the check holds within N seconds of run-loop time (asked again until then)
//   dump views | dump screens
//   expect screen CLASS    the visible screen is of that class, or was since the previous check
//   expect text TEXT       a visible label, button or text field, or the alert on screen, shows TEXT
//                          (a backslash and "n" for a line break)
//   expect text-part TEXT  a visible label, button or text field shows a text that holds TEXT (a
//                          countdown's changing number left out, say)
//   expect menu open|closed
//   expect http URL        a GET of URL answers 200
//   expect asked PATH K=V... [abandoned] [N]   the devserver logged a GET of PATH whose query holds these
//                          values (decoded), N of them when N is given; with "abandoned", one its client
//                          gave up before the reply came
//   expect unasked PATH K=V...   it logged none such
//   hold PATH SECONDS      the devserver holds each reply of PATH back that long (0: answers at once)
//   expect engine PATH     a GET of PATH on the port of the engine this app started answers 200
//   expect engine playing|stopped   the engine still has, or no longer has, a channel for the source the
//                          app last handed it
//   expect player STATE    the play page or live movie page on screen has a player in that state (1
//                          playing)
//   expect played SECONDS  that player has played at least so far into its episode or stream
//   expect episode N       the play page on screen plays episode N (1 the first)
//   expect volume V        the play page's video plays at volume V (1 full)
//   expect went S...       the player went through these states, in this order, since the last such check
//   expect listened ID...  the comments of these ids are stored as listened
//   expect place Y1 Y2 TEXT   a view showing TEXT has its top between window heights Y1 and Y2
//   expect level TITLE     the play page's level button names that level ("高清")
//   expect orientation O   the device is in that orientation (as for rotate)
//   expect layout portrait|landscape   the visible screen is laid out taller than wide, or wider
//   expect page TITLE      the screen shows a web page that has loaded, titled TITLE (its load may take
//                          up to 10 s more)
//   sms PHONE              types the SMS code the devserver's user service last sent to PHONE
//   sms expire PHONE       the user service lets that code expire
//   sdk wechat|qq|weibo installed   that app counts as installed (before the login screen is made)
//   sdk wechat answer CODE the WeChat app agrees to the last authorization request with CODE
//   sdk qq|weibo answer TOKEN ID   QQ or Weibo agrees with that token and open id (QQ) or user id (Weibo)
//   sdk qq profile NICKNAME GENDER the profile the QQ app gives
//   sdk wechat|qq|weibo share ok|fail   that app ends the share it was last asked for, well or not
//   expect shared TARGET TEXT   what wechat, moments, weibo, qq, qzone, sms (the message composer on
//                          screen) or copy (the pasteboard) last received holds TEXT
//   expect report KEY=VALUE ...   the last share report the devserver kept carries these values
//                          ("rid=" for a key sent empty)
//   pick W H               the person picks a W x H photo in the picture picker on screen
//   expect session stored|empty   the secure store's file holds a user record, or none
//   expect session picture TEXT   the stored user record's head-picture address holds TEXT
//   expect posted NAMES    the login and logout notifications and the movie page's exit notification
//                          posted since the last such check, in order, separated by spaces (empty for none)
//   expect download N STATUS   the download queue's item N (1 the first) is waiting, preparing,
//                          downloading, paused, finished or failed
//   expect download N engine   that item shows what the engine holds of its task: the same status and
//                          progress, past 0
//   expect download N row  the album download page on screen shows that item's row: its title, its state
//                          in words and, unless it is done or failed, a bar and a text at its fraction
//   expect downloads N     the queue, the store file and the download folder each hold N downloads, the
//                          folders being those the store names
//   expect history N      the store file holds N play-history rows
//   expect rows N         the history or favourites list on screen shows N rows
//   expect offline         the play page's player reads from the local file server
//   picture NAME           writes the window as it shows now to NAME.png (letters, digits, '-', '_', '.'),
//                          into the pictures folder when there is one, else the current directory
//   quit
// Blank lines and lines starting with "#" are skipped. A line whose words do not fit its command (a
// number that is none, a missing label, a word after a command that takes none) fails. Each time the
// visible screen changes, a line "screen: ..." is written; while a play page or movie page is on screen,
// each change of its player's state writes "player: state N, played S s", and so does every further 5 s
// of play.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class OvPlayer;
class PalvuePictures;
class QVMoviePlayerController;
class UIViewController;
class UIView;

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
