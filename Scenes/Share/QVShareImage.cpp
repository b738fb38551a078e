#include "Scenes/Share/QVShareImage.h"

#include "platform/uikit/UIImage.h"

std::shared_ptr<UIImage> shareFallbackImage() {
    if (auto image = UIImage::imageNamed("logocopy.jpg")) {
        return image;
    }
    // The outside apps take a share only with a picture, so a missing resource must not stop it.
    static const auto drawn = UIImage::bitmap(CGSize{120, 120}, 2, RGBA{0xC5, 0x24, 0x2B, 0xFF});
    return drawn;
}
