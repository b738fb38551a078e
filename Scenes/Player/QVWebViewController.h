#pragma once
// The application's web page: loads one http(s) address in a full-size page web view, under the title the
// opener gave it. Openers set `title` and `url` and push it; the address is read once, when the view loads.
// Back closes the page, and the player screen under it when the page stands in for that player.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

class PageWebView;
struct QVWebAlbumVisit;

class QVWebViewController : public UIViewController {
  public:
    static constexpr const char* kMobPageName = "Mob_play_h5";
    // The error statistic of a page opened without an address.
    static constexpr const char* kEmptyAddressErrorCode = "a0409";

    std::string className() const override { return "QVWebViewController"; }

    std::string url;

    // Whether `address` is one the page opens: an absolute http or https address with a host.
    static bool opensAddress(const std::string& address);
    // Makes a page with that address and title and pushes it, animated, on the target's navigation
    // controller (nothing without one).
    static void showInWebView(const std::string& address, const std::string& title,
                              const std::shared_ptr<UIViewController>& target);
    // Opens the web page of an album picked from a list at its first video and records the visit in the
    // play history (the album's videos are that one).
    static void showListedAlbum(QVWebAlbumVisit album, const std::string& firstVideoId,
                                const std::string& firstVideoUrl,
                                const std::shared_ptr<UIViewController>& target);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The page's web view (empty before the view loads).
    std::shared_ptr<PageWebView> webView();
    // Lays the navigation bar out afresh once a video in the page has left full screen.
    void videoExitFullScreen();
    // The back button's action.
    void back();
    // Sends the error statistic with `code`.
    void statError(const std::string& code);

    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }
};
