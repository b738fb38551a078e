#pragma once
// The base row of lists whose rows slide left under the finger to uncover a strip of buttons. The row's
// content sits in the top container, which moves; the buttons sit in the bottom container behind it. The
// cell announces when it starts and stops showing its buttons, so the side menu can pause its drag.

#include <memory>
#include <string>
#include <vector>

#include "App/View/QVSwipeCellNotifications.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableViewCell.h"

class MASConstraint;
class QVCellSwipeButton;
class QVSwipeCell;

// Told before and after a cell shows or hides its buttons; each call is optional.
class QVSwipeCellDelegate {
  public:
    virtual ~QVSwipeCellDelegate() = default;
    virtual void swipeCellWillShowButtons(QVSwipeCell& cell) { (void)cell; }
    virtual void swipeCellDidShowButtons(QVSwipeCell& cell) { (void)cell; }
    virtual void swipeCellWillHideButtons(QVSwipeCell& cell) { (void)cell; }
    virtual void swipeCellDidHideButtons(QVSwipeCell& cell) { (void)cell; }
};

class QVSwipeCell : public UITableViewCell, public UIGestureRecognizerDelegate {
  public:
    enum class CellState { Normal, RightShown };

    // Sets the initial values only; make cells through create, which also runs setup.
    explicit QVSwipeCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
    std::string className() const override { return "QVSwipeCell"; }

    // A cell of type T (QVSwipeCell or a subclass) made and set up.
    template <typename T = QVSwipeCell, typename... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto cell = std::make_shared<T>(std::forward<Args>(args)...);
        cell->setup();
        return cell;
    }

    // Builds the two containers and the drag recognizer; subclasses call it first, then add their views
    // to topContainerView.
    virtual void setup();

    bool bShouldResponse = true;
    std::weak_ptr<QVSwipeCellDelegate> delegate;
    std::shared_ptr<UIPanGestureRecognizer> pan;
    float swipeWidth = 100;
    CGPoint startPoint;
    bool bMoving = false;
    CellState state = CellState::Normal;
    UIViewPtr topContainerView;
    UIViewPtr bottomContainerView;

    bool showingBottomContainer() const { return showingBottomContainer_; }
    // Posts "QVSwipeCellEditingBegan" (true) or "QVSwipeCellEditingEnded" (false) on every assignment.
    void setShowingBottomContainer(bool showing);

    // Moves the top container's right edge to the content view's right edge plus `offset`, laid out at once.
    void moveWith(float offset);
    // Lays the buttons out from the right edge leftwards (the last one rightmost) and sets swipeWidth to the
    // sum of their widths plus their count less 3. With removeFlag the bottom container is emptied first.
    void addButtons(const std::vector<std::shared_ptr<QVCellSwipeButton>>& buttons, bool removeFlag);
    // Uncover (spring) or cover (0.3 s) the buttons.
    void showRightButtons();
    void hideRightButtons();
    void panAction(UIGestureRecognizer& recognizer);

    void prepareForReuse() override;
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                        UIGestureRecognizer& other) override;

  private:
    std::shared_ptr<QVSwipeCell> self();

    bool showingBottomContainer_ = false;
    std::shared_ptr<MASConstraint> rightConstraint_;
};

using QVSwipeCellPtr = std::shared_ptr<QVSwipeCell>;
