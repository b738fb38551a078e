#pragma once
// The look the launch gives every bar button item: the back button's background image by control state and
// the offset of its title, which pushes back titles out of sight.

#include <map>
#include <memory>

class UIImage;

struct QVBarButtonAppearance {
    // Keyed by UIControlState.
    std::map<unsigned, std::shared_ptr<UIImage>> backButtonBackgroundImages;
    double backButtonTitleOffsetX = 0;
    double backButtonTitleOffsetY = 0;

    static QVBarButtonAppearance& shared();
};
