#pragma once
// Images: named assets of the app bundle ("@2x"/"@3x" files, whose PNG headers give the size, or entries
// of the bundle's "ImageManifest.json" for pictures that are not shipped, which may say how to draw them),
// images from files, one-colour bitmaps, and resizable images with cap insets. Bitmaps are RGBA pixels that
// tests can read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"

enum class UIImageResizingMode { Tile, Stretch };
enum class UIImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

// Trivial, so that bitmaps are filled and copied as plain memory: write RGBA{} for a transparent pixel.
struct RGBA {
    std::uint8_t r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

// How a picture that is not shipped is drawn in its place: a rounded shape that stretches with the image
// (a bubble, a tag, a bar, a logo's ground), with one glyph of the icon font or a short text centred over
// it. An image with art still has no pixels.
struct ImageArt {
    std::optional<RGBA> fill;
    std::optional<RGBA> border;
    double cornerRadius = 0;
    // The icon font's glyph: its ligature name ("arrow_back") or the code point's UTF-8.
    std::string glyph;
    // Drawn in the system font when there is no glyph.
    std::string text;
    RGBA color{0, 0, 0, 255};
    // In points; 0 fits the glyph to the image's shorter side.
    double glyphSize = 0;
    // The glyph's centre in the picture's points, where it is not the middle (an arrow at one end of a
    // stretched button).
    std::optional<CGPoint> glyphCentre;
    bool operator==(const ImageArt&) const = default;
};

class UIImage {
  public:
    UIImage() = default;
    UIImage(CGSize size, double scale) : size_(size), scale_(scale) {}

    // The asset of that name from the main bundle, or null when there is none. A name that is neither
    // shipped nor in the manifest is written once to standard error ("image not in the bundle: NAME"), so
    // that a run of the app can show that its bundle lists every picture it asks for.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // An image of no size that keeps the name of the asset asked for: what stands in for a missing asset,
    // so that a drawing of it still says which picture it is.
    static std::shared_ptr<UIImage> emptyImageNamed(const std::string& name);
    // A picture from PNG, GIF or JPEG bytes at `scale`, with its pixels; null for anything else, and for
    // bytes whose pixels cannot be read within the decoding's bounds.
    static std::shared_ptr<UIImage> imageWithData(const std::string& data, double scale = 1);
    // A picture file; its scale comes from an "@2x"/"@3x" suffix of the file name. Null when unreadable.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // A bitmap of `size` points at `scale`, every pixel `fill`.
    static std::shared_ptr<UIImage> bitmap(CGSize size, double scale, RGBA fill = {});

    CGSize size() const { return size_; }
    double scale() const { return scale_; }
    const std::string& name() const { return name_; }
    bool isEmpty() const { return size_.width <= 0 || size_.height <= 0; }
    // What the manifest says to draw for a picture that is not shipped; null for any other image.
    const std::shared_ptr<const ImageArt>& art() const { return art_; }

    UIEdgeInsets capInsets() const { return capInsets_; }
    UIImageResizingMode resizingMode() const { return resizingMode_; }
    std::shared_ptr<UIImage> resizableImageWithCapInsets(
        const UIEdgeInsets& insets, UIImageResizingMode mode = UIImageResizingMode::Tile) const;
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(long left, long top) const;
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;

    // Pixels, when the image is a bitmap: pixelWidth() x pixelHeight() RGBA values, row by row.
    bool hasPixels() const { return !pixels_.empty(); }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    RGBA pixelAt(int x, int y) const;
    // The pixel under a point of the image's own coordinates.
    RGBA colorAtPoint(CGPoint point) const;
    std::vector<RGBA>& pixels() { return pixels_; }
    const std::vector<RGBA>& pixels() const { return pixels_; }

  private:
    friend class CGContext;
    CGSize size_;
    double scale_ = 1;
    std::string name_;
    std::shared_ptr<const ImageArt> art_;
    UIEdgeInsets capInsets_;
    UIImageResizingMode resizingMode_ = UIImageResizingMode::Tile;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::Automatic;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    std::vector<RGBA> pixels_;
};

// JPEG bytes of a bitmap at a quality from 0 (smallest) to 1 (best), over a white background where the
// bitmap is transparent; "" for an image without pixels.
std::string UIImageJPEGRepresentation(const UIImage& image, double quality);

using UIImagePtr = std::shared_ptr<UIImage>;

RGBA rgbaFromColor(const UIColor& color);

// A bitmap drawing context: fills, lines, triangles, images; what the drawing code of views paints into.
class CGContext {
  public:
    CGContext(CGSize size, bool opaque, double scale);

    CGSize size() const { return size_; }
    void setFillColor(const UIColor& color) { fill_ = rgbaFromColor(color); }
    void setStrokeColor(const UIColor& color) { stroke_ = rgbaFromColor(color); }
    void setLineWidth(double width) { lineWidth_ = width; }
    void fillRect(const CGRect& rect);
    void fillTriangle(CGPoint a, CGPoint b, CGPoint c);
    // Covers the pixels whose centres lie within half the line width of the segment, the width being at
    // least one pixel.
    void strokeLine(CGPoint from, CGPoint to);
    // Draws with nearest-neighbour scaling; an image without pixels paints nothing.
    void drawImage(const UIImage& image, const CGRect& rect);
    // Text drawing is recorded, not rasterised.
    void drawText(const std::string& text, const CGRect& rect) { texts_.push_back({text, rect}); }
    const std::vector<std::pair<std::string, CGRect>>& drawnTexts() const { return texts_; }

    std::shared_ptr<UIImage> makeImage() const;

  private:
    static void blend(RGBA& below, RGBA color);
    // `rows` rows of `span` pixels from `first` set to `colour`, whatever was there.
    void coverRows(RGBA* first, size_t span, int rows, RGBA colour) const;
    CGSize size_;
    double scale_;
    int width_;
    int height_;
    // Allocated without setting a pixel, then filled as plain memory: a view redrawn every frame makes one
    // each frame.
    std::unique_ptr<RGBA[]> pixels_;
    RGBA fill_{0, 0, 0, 255};
    RGBA stroke_{0, 0, 0, 255};
    double lineWidth_ = 1;
    std::vector<std::pair<std::string, CGRect>> texts_;
};

// The phone's image-context calls over a per-thread stack of contexts.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
// Null when no context is open (for example after beginning one of size zero).
CGContext* UIGraphicsGetCurrentContext();
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
