#pragma once
// The search page: its controller and root view (the bar on top, the content area that shows the history
// panel, the suggestions or the results, the voice-button strip that rides on the keyboard), the global
// operations that open and close it, and the process-wide weak reference to the page on screen.

#include <memory>
#include <optional>
#include <string>

#include "Scenes/Search/QVSearchBarView.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

class Notification;
class UINavigationController;

class QVSearchContentView : public UIView {
  public:
    explicit QVSearchContentView(const CGRect& frame = CGRectZero);
    std::string className() const override { return "QVSearchContentView"; }
};

// The strip at the bottom of the page: one voice button that switches from typing to voice search.
class QVSearchMenuView : public UIView {
  public:
    static std::shared_ptr<QVSearchMenuView> create(const CGRect& frame = CGRectZero);
    explicit QVSearchMenuView(const CGRect& frame);
    std::string className() const override { return "QVSearchMenuView"; }

    UIButtonPtr siriButton;
    UIButtonPtr closeButton;

    // Empties the search field, then opens voice search; nothing without a search bar.
    void siriAction();
    void closeAction();
    // Only the voice button takes touches; the rest of the strip lets them through.
    bool pointInside(const CGPoint& point) const override;

  private:
    void build();
};

class QVSearchView : public UIView {
  public:
    static std::shared_ptr<QVSearchView> create(const CGRect& frame);
    explicit QVSearchView(const CGRect& frame);
    ~QVSearchView() override;
    std::string className() const override { return "QVSearchView"; }

    std::shared_ptr<QVSearchBarView> searchBarView;
    std::shared_ptr<QVSearchContentView> searchContentView;
    std::shared_ptr<QVSearchMenuView> searchMenuView;
    UIViewPtr statusBackground;
    // Ties the strip's bottom to the page's bottom; its constant follows the keyboard.
    std::shared_ptr<NSLayoutConstraint> menuAnimationConstraint;

    static void show();
    static void hide();

    // The voice overlay is about to cover the page: keyboard down, bar, content and strip hidden.
    void prepareForSiriView();
    // The voice overlay closed: a text searches it, an empty one returns to typing, none changes nothing.
    void siriCompleteWithText(const std::optional<std::string>& text);
    void statQuery(const std::string& keyword);
    void keyboardFrameChanged(const Notification& notification);

  private:
    void build();
};

std::weak_ptr<QVSearchView>& currentSearchView();

class QVSearchViewController : public UIViewController {
  public:
    QVSearchViewController() = default;
    ~QVSearchViewController() override;
    std::string className() const override { return "QVSearchViewController"; }

    // True once a search on this page has brought results; the page then reports its view on return.
    bool hasResult = false;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override;

    void refreshSearchResult(const Notification& notification);
    void onResultCellTouched(const Notification& notification);
};

// The navigation controller that the key window's side-menu container shows as its content.
std::shared_ptr<UINavigationController> searchContentNavigation();

// Pushes a new search page over the content of the side-menu container.
void showSearchPage();
// Leaves the search page: back to the root of the content navigation.
void hideSearchPage();

// The keyword as a query record's "kw": percent-encoded with the URL-query character set.
std::string searchQueryKeyword(const std::string& keyword);
