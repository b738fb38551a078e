#pragma once
// Pictures of view trees: every view drawn from the state it holds (background, alpha, clipping, corners
// and border of its layer, transform; text, images, controls and bars), with the alerts on screen over
// the window, into a bitmap. Drawing reads the tree and changes nothing in it; like layout it runs on the
// main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

class UIView;
class UIWindow;

struct ViewPicture {
    std::shared_ptr<UIImage> image;
    // Characters that no installed font has a glyph for (each drawn as a box).
    int unknownGlyphs = 0;
};

// Pixels per point of pictures, as on the phone's screen.
constexpr double kViewPictureScale = 2;

// `view` and its subviews over its bounds.
ViewPicture drawViewHierarchy(const UIView& view, double scale = kViewPictureScale);
// The window at its size, the windows shown above it, and the alerts and action sheets on screen.
ViewPicture drawWindow(const UIWindow& window, double scale = kViewPictureScale);
// The same picture kept as the drawing made it (premultiplied ARGB in native byte order, row by row):
// quick to compare with another, for a caller that takes many and keeps only those that differ.
struct RawWindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    int unknownGlyphs = 0;
};
RawWindowPicture drawWindowRaw(const UIWindow& window, double scale = kViewPictureScale);

// A number that follows what the window's picture shows, made without laying text out or filling pixels:
// the same tree drawn at the same size and scale gives the same number, and a change that shows gives
// another, so a caller can leave a picture undrawn while it stays the same.
std::uint64_t windowFingerprint(const UIWindow& window, double scale = kViewPictureScale);

// PNG bytes of a picture; empty for an image without pixels.
std::string pngRepresentation(const UIImage& image);
std::string pngRepresentation(const RawWindowPicture& picture);
