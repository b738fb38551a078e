#pragma once
// The traits an interface is laid out for: the size class of each axis and the screen scale. On a phone
// the width is compact either way up; the height is regular in portrait and compact in landscape.

#include <memory>

#include "platform/uikit/Geometry.h"

enum class UIUserInterfaceSizeClass { Unspecified = 0, Compact = 1, Regular = 2 };

class UITraitCollection {
  public:
    UIUserInterfaceSizeClass horizontalSizeClass = UIUserInterfaceSizeClass::Unspecified;
    UIUserInterfaceSizeClass verticalSizeClass = UIUserInterfaceSizeClass::Unspecified;
    double displayScale = 0;

    // The traits of a phone interface of `size` on a screen of `scale`.
    static std::shared_ptr<UITraitCollection> forPhoneSize(CGSize size, double scale) {
        auto traits = std::make_shared<UITraitCollection>();
        traits->horizontalSizeClass = UIUserInterfaceSizeClass::Compact;
        traits->verticalSizeClass =
            size.width > size.height ? UIUserInterfaceSizeClass::Compact : UIUserInterfaceSizeClass::Regular;
        traits->displayScale = scale;
        return traits;
    }
    bool operator==(const UITraitCollection&) const = default;
};

using UITraitCollectionPtr = std::shared_ptr<UITraitCollection>;
