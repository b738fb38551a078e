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
// Cairo's context and pango's, named without their headers: only the views that paint themselves include
// them.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;

// The font family every picture's text is set in: the phone's system font stands in as the CJK font.
inline constexpr const char* kViewPictureFontFamily = "Noto Sans CJK SC";

// A view that paints its content straight onto a picture's canvas as the picture is taken (a web page),
// instead of ahead of time into its layer: nothing is painted while no picture is taken.
class PicturePaintedContent {
  public:
    virtual ~PicturePaintedContent() = default;
    // Paints over the view's bounds onto `canvas`, clipped to them, in points from their top left corner
    // (the picture's scale already applied); answers the characters no installed font had a glyph for.
    virtual int paintPicture(cairo_t* canvas) const = 0;
    // A number that changes whenever what paintPicture would paint does.
    virtual std::uint64_t pictureFingerprint() const = 0;
};

// A new pango context that measures and renders text as pictures draw it, for such a view to lay its
// text out with before any picture is taken; the caller releases it with g_object_unref.
PangoContext* newPictureTextContext();
// An image's pixels as a cairo surface (premultiplied ARGB) for a view that paints itself; null when the
// image has none. The caller destroys it.
cairo_surface_t* newPictureSurfaceOfImage(const UIImage& image);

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
    // What drawWindowRecorded saw drawn, in drawing order, one mark a line of tab-separated fields; each
    // rectangle (X Y W H) in window points after clipping, VIEWS the chain of views from the window down to
    // the one that drew it, each "ID:CLASS" (ID numbering the views of this picture; CLASS followed by
    // "/screen" for a view controller's view, "/over=ID" for a presented one's, naming the view of its
    // presenter's outermost container, "/scrolled" for a scroll view moved from its top and "/first" for the
    // first responder), joined by '>':
    //   text X Y W H VIEWS CUT KIND MODE LINES CHOSEN TEXT  a line of text at its ink extents; CUT how the
    //        layout cut its text to fit ("-", "ellipsized", "lines-dropped", "clipped",
    //        "clipped-vertically"); KIND "label" for a label's text, with its line-break MODE, number of
    //        LINES and which of the two the app set itself (CHOSEN, "mode"/"-" "," "lines"/"-"); else "-" in
    //        all four
    //   fill X Y W H VIEWS ALPHA                            a fill or opaque image at least 20% opaque,
    //                                                       with its opacity as drawn
    //   screen X Y W H VIEWS                                where a screen's view lies, before what it draws
    //   transition X Y W H VIEWS                            first when a screen was coming or going
    //   missing X Y W H VIEWS NAME                          the box drawn for a picture without pixels
    std::string drawn;
};
RawWindowPicture drawWindowRaw(const UIWindow& window, double scale = kViewPictureScale);
// The same with `drawn` filled when `record` is true.
RawWindowPicture drawWindowRecorded(const UIWindow& window, bool record, double scale = kViewPictureScale);

// A number that follows what the window's picture shows, made without laying text out or filling pixels:
// the same tree drawn at the same size and scale gives the same number, and a change that shows gives
// another, so a caller can leave a picture undrawn while it stays the same.
std::uint64_t windowFingerprint(const UIWindow& window, double scale = kViewPictureScale);

// PNG bytes of a picture; empty for an image without pixels.
std::string pngRepresentation(const UIImage& image);
std::string pngRepresentation(const RawWindowPicture& picture);
