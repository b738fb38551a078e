#pragma once
// Items of a navigation bar: a custom view, a title or image with an action, or fixed/flexible space.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

enum class UIBarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace };
enum class UIBarButtonItemStyle { Plain, Bordered, Done };

class UIBarButtonItem {
  public:
    using Action = std::function<void(UIBarButtonItem&)>;

    static std::shared_ptr<UIBarButtonItem> withCustomView(UIViewPtr view);
    static std::shared_ptr<UIBarButtonItem> withTitle(const std::string& title, UIBarButtonItemStyle style,
                                                      Action action = {});
    static std::shared_ptr<UIBarButtonItem> withImage(UIImagePtr image, UIBarButtonItemStyle style,
                                                      Action action = {});
    static std::shared_ptr<UIBarButtonItem> withSystemItem(UIBarButtonSystemItem item, Action action = {});

    UIViewPtr customView;
    std::string title;
    UIImagePtr image;
    UIBarButtonItemStyle style = UIBarButtonItemStyle::Plain;
    std::optional<UIBarButtonSystemItem> systemItem;
    // Width of a fixed space (negative values pull the neighbour towards the edge).
    double width = 0;
    bool enabled = true;
    long tag = 0;
    Action action;

    // What a tap on the item does: its action, when enabled.
    void performAction();
};

using UIBarButtonItemPtr = std::shared_ptr<UIBarButtonItem>;

// What every bar button item looks like unless it says otherwise, as an application sets it once at launch:
// the back button's background image by control state and the offset of its title (navigation bars draw
// their back buttons with it).
struct UIBarButtonItemAppearance {
    // Keyed by UIControlState.
    std::map<unsigned, UIImagePtr> backButtonBackgroundImages;
    double backButtonTitleOffsetX = 0;
    double backButtonTitleOffsetY = 0;

    static UIBarButtonItemAppearance& shared();
};
