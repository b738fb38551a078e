#pragma once
// The event script of the headless app: one command a line, run against the key window on the main run
// loop, so a person or a test can drive the application.
//   tap LABEL              a view whose accessibility label, title or text is LABEL (also bar buttons)
//   drag X1 Y1 X2 Y2 [S]   one finger from a point to a point (window points) over S seconds (0.3)
//   type TEXT              text into the first responder
//   open URL               another app hands the application a URL
//   event NAME             background, foreground, active, resign, terminate, memory
//   wait N                 N seconds of run-loop time
//   dump views | dump screens
//   expect screen CLASS    the visible screen is of that class
//   expect text TEXT       a visible view shows TEXT
//   expect menu open|closed
//   expect http URL        a GET of URL answers 200
//   quit
// Blank lines and lines starting with "#" are skipped. Each time the visible screen changes, a line
// "screen: ..." is written.

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

class UIViewController;
class UIView;

class PalvueScript {
  public:
    explicit PalvueScript(std::ostream& out);

    // Runs commands until the end, a quit or a failed command; false when a command failed (the line
    // "failed at line N: COMMAND: reason" has been written).
    bool run(std::istream& in);
    // One command; false with `reason` set when it failed. `quit` is set by the quit command.
    bool runCommand(const std::string& line, std::string& reason, bool& quit);

    // The screen a person sees: the top of the presented chain, into navigation stacks and the content
    // of the side-menu container.
    static std::shared_ptr<UIViewController> visibleScreen();
    // The screen stack as text: root, presented screens, navigation stacks, the side menu's state.
    static std::string screenStack();
    static std::shared_ptr<UIView> findView(const std::string& label);

  private:
    void reportScreenChange();

    std::ostream& out_;
    std::string lastScreen_;
};
