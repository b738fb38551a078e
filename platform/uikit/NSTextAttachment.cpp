#include "platform/uikit/NSTextAttachment.h"

#include "platform/uikit/UIImage.h"

CGSize NSTextAttachment::displaySize() const {
    if (bounds.size.width > 0 || bounds.size.height > 0) {
        return bounds.size;
    }
    return image ? image->size() : CGSize{};
}
