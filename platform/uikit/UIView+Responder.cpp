/*
 * Keeps track of the one view with keyboard focus in a weak pointer shared by the functions here,
 * so a view that dies simply leaves no first responder.
 */
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIView.h"

namespace {
std::weak_ptr<UIView>& firstResponder() {
    static std::weak_ptr<UIView> responder;
    return responder;
}
}  // namespace

bool UIView::becomeFirstResponder() {
    auto self = weak_from_this().lock();
    if (!self || !canBecomeFirstResponder()) {
        return false;
    }
    auto current = firstResponder().lock();
    if (current == self) {
        return true;
    }
    if (current) {
        // Tells the keyboard that another view follows while the old one resigns; the flag is
        // cleared even when it refuses.
        UIKeyboard::shared().setHandingOver(true);
        bool resigned = current->resignFirstResponder();
        UIKeyboard::shared().setHandingOver(false);
        if (!resigned) {
            return false;
        }
    }
    // Set after the old view has resigned, since resigning clears the slot.
    firstResponder() = self;
    // A text input brings the keyboard up itself once it has begun editing.
    if (!takesKeyboardInput()) {
        UIKeyboard::shared().hide();
    }
    return true;
}

bool UIView::resignFirstResponder() {
    if (isFirstResponder()) {
        firstResponder().reset();
    }
    return true;
}

bool UIView::isFirstResponder() const {
    return firstResponder().lock().get() == this;
}

std::shared_ptr<UIView> UIView::currentFirstResponder() {
    return firstResponder().lock();
}

bool UIView::endEditing(bool force) {
    auto current = firstResponder().lock();
    if (!current || !current->isDescendantOfView(this)) {
        return true;
    }
    if (current->resignFirstResponder()) {
        return true;
    }
    // A refusal is overridden by clearing the slot directly, without asking again.
    if (force) {
        firstResponder().reset();
        UIKeyboard::shared().hide();
        return true;
    }
    return false;
}
