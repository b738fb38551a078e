#pragma once
// An inline picture in attributed text. It stands for one object-replacement character (U+FFFC) and takes
// the room of its bounds, or of its image when the bounds are empty; the bounds' y lifts it above the
// baseline (a negative y lowers it), and a tall picture makes its line taller.

#include <memory>

#include "platform/uikit/Geometry.h"

class UIImage;

class NSTextAttachment {
  public:
    std::shared_ptr<UIImage> image;
    CGRect bounds;

    // The size the picture takes in a line.
    CGSize displaySize() const;
};

using NSTextAttachmentPtr = std::shared_ptr<NSTextAttachment>;
