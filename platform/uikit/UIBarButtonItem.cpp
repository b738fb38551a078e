/*
 * Builds bar button items, each factory filling in just the fields of its kind and leaving the
 * others at their defaults, and runs an item's action on a tap. It also holds the process-wide
 * appearance record.
 */
#include "platform/uikit/UIBarButtonItem.h"

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(UIViewPtr view) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView = std::move(view);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(const std::string& title,
                                                            UIBarButtonItemStyle style, Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->title = title;
    item->style = style;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(UIImagePtr image, UIBarButtonItemStyle style,
                                                            Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->image = std::move(image);
    item->style = style;
    item->action = std::move(action);
    return item;
}

// The title and image stay empty here; a set systemItem is what marks this kind of item.
std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withSystemItem(UIBarButtonSystemItem systemItem,
                                                                 Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->systemItem = systemItem;
    item->action = std::move(action);
    return item;
}

void UIBarButtonItem::performAction() {
    // Calling an empty std::function throws, so an item made without an action must be caught
    // here.
    if (enabled && action) {
        action(*this);
    }
}

UIBarButtonItemAppearance& UIBarButtonItemAppearance::shared() {
    // Created on first use and then shared, so a change through the returned reference is seen by
    // later callers.
    static UIBarButtonItemAppearance appearance;
    return appearance;
}
