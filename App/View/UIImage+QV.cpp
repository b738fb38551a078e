/*
 * Finds named pictures through a chain of fallbacks and draws new bitmaps in a temporary graphics
 * context. Both drawing helpers turn away sizes without area first, and each closes the context it
 * opened.
 */
#include "App/View/UIImage+QV.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIScreen.h"

std::string imageScaleSuffixForScreen(const CGRect& screenBounds) {
    // Taking the shorter side makes the answer the same in portrait and landscape; exactly 640
    // still gives "@2x".
    double shorter = std::min(screenBounds.size.width, screenBounds.size.height);
    return shorter > 640 ? "@3x" : "@2x";
}

UIImagePtr imageWithName(const std::string& name) {
    static const std::string suffix = imageScaleSuffixForScreen(UIScreen::mainScreen().bounds());
    auto bundle = Bundle::mainBundle();
    auto path = bundle->pathForResource(name + suffix, "png");
    if (!path) {
        path = bundle->pathForResource(name, "png");
    }
    if (path) {
        // A file that is found but cannot be read as an image falls through to the next source.
        if (auto image = UIImage::imageWithContentsOfFile(*path)) {
            return image;
        }
    }
    if (auto image = UIImage::imageNamed(name)) {
        return image;
    }
    return UIImage::emptyImageNamed(name);
}

UIImagePtr imageWithColor(const UIColor& color, const CGSize& size) {
    if (size.width <= 0 || size.height <= 0) {
        return std::make_shared<UIImage>();
    }
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    CGContext* context = UIGraphicsGetCurrentContext();
    context->setFillColor(color);
    context->fillRect(CGRectMake(0, 0, size.width, size.height));
    // Must be fetched before the context is ended, and the end call must follow each begin or the
    // context stays on the stack.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

UIImagePtr imageWithImage(const UIImage& image, const CGSize& size) {
    if (size.width <= 0 || size.height <= 0) {
        return std::make_shared<UIImage>();
    }
    double w = image.size().width;
    double h = image.size().height;
    // Height is fitted first, then width on the reduced values: 400 x 200 into 100 x 100 becomes
    // 200 x 100, then 100 x 50. The zero tests avoid dividing by an empty side.
    if (h != 0 && size.height < h) {
        w *= size.height / h;
        h = size.height;
    }
    if (w != 0 && size.width < w) {
        h *= size.width / w;
        w = size.width;
    }
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    // The spare room is split evenly: the 100 x 50 result above is drawn at (0, 25).
    UIGraphicsGetCurrentContext()->drawImage(image,
                                             CGRectMake((size.width - w) / 2, (size.height - h) / 2, w, h));
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}
