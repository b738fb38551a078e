/*
 * Finds, decodes and draws pictures. imageNamed looks for a bundled file first and falls back to a
 * JSON manifest that gives a size, and perhaps drawing instructions, for pictures without a file.
 * Loading reads the size from the PNG, GIF or JPEG header before decoding, so impossible
 * dimensions are turned away early. CGContext draws in software into an RGBA buffer: callers give
 * points, scale_ turns them into pixels, and makeImage copies the result out. The UIGraphics
 * functions keep a stack of contexts per thread, so each begin needs its end on the same thread.
 */
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/uikit/draw/ImageDecoding.h"

namespace {

using PixelSize = std::pair<std::uint32_t, std::uint32_t>;

std::uint32_t byteAt(const std::string& data, std::size_t index) {
    // char may be signed; without the cast a byte 0xFF would widen to 0xFFFFFFFF and spoil the
    // shifts and the marker comparisons.
    return static_cast<unsigned char>(data[index]);
}

// Most significant byte first: 01 2C gives 0x012C, which is 300. Nothing is checked against the
// end of `data`, so callers first make sure that `at + bytes` fits, and more than four bytes would
// not fit the result.
std::uint32_t bigEndian(const std::string& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | byteAt(data, at + i);
    }
    return value;
}

std::optional<PixelSize> pngSize(const std::string& data) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // Eight signature bytes, four of chunk length and four of chunk type put the width at 16 and
    // the height at 20, so 24 bytes are enough to know the size.
    if (data.size() < 24 || data.compare(0, 8, signature) != 0 || data.compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    return PixelSize{bigEndian(data, 16, 4), bigEndian(data, 20, 4)};
}

std::optional<PixelSize> gifSize(const std::string& data) {
    if (data.size() < 10 || (data.compare(0, 6, "GIF87a") != 0 && data.compare(0, 6, "GIF89a") != 0)) {
        return std::nullopt;
    }
    // GIF stores the low byte first: 2C 01 is 300. This is the size of the logical screen, which a
    // single frame need not fill.
    return PixelSize{byteAt(data, 6) | (byteAt(data, 7) << 8), byteAt(data, 8) | (byteAt(data, 9) << 8)};
}

// Walks the JPEG segments up to the first start-of-frame marker, which holds height and width.
std::optional<PixelSize> jpegSize(const std::string& data) {
    if (data.size() < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 4 <= data.size()) {
        if (byteAt(data, at) != 0xFF) {
            return std::nullopt;
        }
        std::uint32_t marker = byteAt(data, at + 1);
        // Padding bytes of 0xFF may come before a marker; moving on by one lets the last of them
        // introduce it.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        std::uint32_t length = bigEndian(data, at + 2, 2);
        // The length counts its own two bytes, so a smaller value is malformed. From here on each
        // round moves forward by at least four bytes, and the walk ends.
        if (length < 2) {
            return std::nullopt;
        }
        // C4, C8 and CC lie within the range but are not frames: they are the Huffman tables, a
        // reserved marker and the arithmetic coding conditions.
        bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > data.size()) {
                return std::nullopt;
            }
            // Counted from the 0xFF: two bytes of marker, two of length, one of precision, then
            // height at 5 and width at 7. The file has height first, PixelSize has width first.
            return PixelSize{bigEndian(data, at + 7, 2), bigEndian(data, at + 5, 2)};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

double scaleOfFile(const std::string& path) {
    if (path.find("@3x.") != std::string::npos) {
        return 3;
    }
    if (path.find("@2x.") != std::string::npos) {
        return 2;
    }
    return 1;
}

// A picture the bundle lists without shipping it: its size, and how to draw it when the entry says so.
struct ManifestEntry {
    CGSize size;
    // Null both for an entry that gives only a size and for one whose art failed to parse;
    // `unreadable` tells the two apart.
    std::shared_ptr<const ImageArt> art;
    UIEdgeInsets caps;
    // The entry said how to draw the picture in a way that cannot be read.
    bool unreadable = false;
};

// "RRGGBB" or "RRGGBBAA", with or without a leading "#".
std::optional<RGBA> hexColour(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    std::string hex = value.get<std::string>();
    if (!hex.empty() && hex[0] == '#') {
        hex.erase(0, 1);
    }
    // The digits are checked up front because std::stoul throws on text that is no number and
    // would accept a sign or a leading space.
    if ((hex.size() != 6 && hex.size() != 8) ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    auto channel = [&](size_t at) {
        return static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16));
    };
    // "#FF800080" gives red 255, green 128, blue 0 and alpha 128; with six digits the alpha is
    // 255.
    return RGBA{channel(0), channel(2), channel(4), hex.size() == 8 ? channel(6) : std::uint8_t{255}};
}

// Encodes without checking, so the caller rules out surrogates and values above 0x10FFFF. U+E037
// takes the three-byte branch and becomes EE 80 B7.
std::string utf8(char32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xc0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xe0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
    return out;
}

// A glyph of the icon font by its ligature name ("play_arrow") or its code point ("U+E037").
std::optional<std::string> iconGlyph(const std::string& glyph) {
    if (glyph.size() > 2 && (glyph[0] == 'U' || glyph[0] == 'u') && glyph[1] == '+') {
        std::string hex = glyph.substr(2);
        // Six digits reach the highest code point, 10FFFF, and keep std::stoul far from overflow.
        if (hex.empty() || hex.size() > 6 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        auto codePoint = static_cast<char32_t>(std::stoul(hex, nullptr, 16));
        if (codePoint == 0 || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
            return std::nullopt;
        }
        return utf8(codePoint);
    }
    if (glyph.empty() ||
        glyph.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        return std::nullopt;
    }
    return glyph;
}

std::optional<CGSize> pointSize(const nlohmann::json& value) {
    // Elements after the second are ignored and negative numbers pass; artOfEntry also uses this
    // to read a glyph's centre.
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
        return std::nullopt;
    }
    return CGSizeMake(value[0].get<double>(), value[1].get<double>());
}

// The art of an entry written as an object; null when a field it has cannot be read.
std::shared_ptr<const ImageArt> artOfEntry(const nlohmann::json& entry, UIEdgeInsets& caps) {
    auto art = std::make_shared<ImageArt>();
    for (const auto& [key, value] : entry.items()) {
        // manifest has already read the size; without this skip the key would reach the last
        // branch and reject the art.
        if (key == "size") {
            continue;
        }
        if (key == "fill" || key == "border" || key == "color") {
            std::optional<RGBA> colour = hexColour(value);
            if (!colour) {
                return nullptr;
            }
            if (key == "color") {
                art->color = *colour;
            } else {
                (key == "fill" ? art->fill : art->border) = colour;
            }
        } else if (key == "glyph") {
            std::optional<std::string> glyph =
                value.is_string() ? iconGlyph(value.get<std::string>()) : std::nullopt;
            if (!glyph) {
                return nullptr;
            }
            art->glyph = *glyph;
        } else if (key == "text" && value.is_string()) {
            art->text = value.get<std::string>();
        } else if ((key == "radius" || key == "glyphSize") && value.is_number() && value.get<double>() >= 0) {
            (key == "radius" ? art->cornerRadius : art->glyphSize) = value.get<double>();
        } else if (key == "glyphCentre" && pointSize(value)) {
            CGSize centre = *pointSize(value);
            art->glyphCentre = CGPointMake(centre.width, centre.height);
        } else if (key == "caps" && value.is_array() && value.size() == 4 &&
                   std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); })) {
            // The order in the array is top, left, bottom, right.
            caps = UIEdgeInsetsMake(value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                                    value[3].get<double>());
        } else {
            // Reached by an unknown key and by a known key with a wrong value, such as a negative
            // radius: one bad field drops the whole art instead of drawing half of it.
            return nullptr;
        }
    }
    return art;
}

const std::map<std::string, ManifestEntry>& manifest(const std::string& resourcePath) {
    static std::mutex mutex;
    static std::string loadedFrom;
    static std::map<std::string, ManifestEntry> entries;
    std::lock_guard<std::mutex> lock(mutex);
    if (loadedFrom == resourcePath) {
        return entries;
    }
    // Noted before the file is read, so a missing or malformed manifest counts as loaded and
    // empty, and later lookups for the same path do not open it again.
    loadedFrom = resourcePath;
    entries.clear();
    std::ifstream in(resourcePath + "/ImageManifest.json");
    // With exceptions switched off, malformed JSON comes back as a discarded value, which is not
    // an object and so ends in the empty map below.
    nlohmann::json json = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    if (!json.is_object()) {
        return entries;
    }
    for (const auto& [name, entry] : json.items()) {
        // The short form, [width, height], gives a size and no art; the object form is handled
        // below.
        if (std::optional<CGSize> size = pointSize(entry)) {
            entries[name] = {*size, nullptr, {}};
            continue;
        }
        std::optional<CGSize> size =
            entry.is_object() && entry.contains("size") ? pointSize(entry["size"]) : std::nullopt;
        // Without a size there is nothing to lay out, so this entry alone is left out and the rest
        // still load.
        if (!size) {
            continue;
        }
        UIEdgeInsets caps;
        std::shared_ptr<const ImageArt> art = artOfEntry(entry, caps);
        // The picture keeps its place in the layout and is drawn as one that has no art.
        entries[name] = {*size, art, art ? caps : UIEdgeInsets{}, !art};
    }
    return entries;
}

// Once per name and process, so that a list drawn again and again does not repeat itself.
void reportOnce(const char* what, const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // The message is part of the key, so the same name can be reported once for each kind of
    // problem.
    if (reported.insert(std::string(what) + name).second) {
        std::fprintf(stderr, "%s: %s\n", what, name.c_str());
    }
}

// Owns the contexts; the last one is current. A null entry stands for a context begun with an
// empty size.
thread_local std::vector<std::unique_ptr<CGContext>> contextStack;

}  // namespace

RGBA rgbaFromColor(const UIColor& color) {
    auto byte = [](double v) {
        // Clamped first, as a value outside 0 to 1 would not fit a byte, then rounded: 0.5 becomes
        // 127.5 and so 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return {byte(color.red()), byte(color.green()), byte(color.blue()), byte(color.alpha())};
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::string& data, double scale) {
    std::optional<PixelSize> size = pngSize(data);
    if (!size) {
        size = gifSize(data);
    }
    if (!size) {
        size = jpegSize(data);
    }
    // The readers return nothing for a signature that is not theirs, so an unknown format arrives
    // here without a size.
    if (!size || size->first == 0 || size->second == 0 || scale <= 0) {
        return nullptr;
    }
    // No picture rather than one that could never be drawn: callers then show their placeholder.
    if (!isDecodableSize(size->first, size->second)) {
        return nullptr;
    }
    // Only pixels make a picture: bytes whose header reads but whose pixels do not (a file cut after its
    // header, a JPEG past the bound of its scans) are no picture, so callers show their placeholder
    // instead of an empty area of the header's size.
    return decodeImageData(data, scale);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = imageWithData(bytes, scaleOfFile(path));
    if (image) {
        auto slash = path.find_last_of('/');
        // Keeps the file name with its scale suffix and extension; imageNamed replaces it with the
        // name it was asked for.
        image->name_ = path.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    return image;
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    auto bundle = Bundle::mainBundle();
    std::string base = name;
    std::string type = "png";
    // Split at the last dot, so "a.b.jpg" is looked up as "a.b" of type "jpg"; a name without a
    // dot is taken as a PNG.
    if (auto dot = name.rfind('.'); dot != std::string::npos) {
        base = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    for (const std::string& suffix : {std::string("@2x"), std::string("@3x"), std::string()}) {
        if (auto path = bundle->pathForResource(base + suffix, type)) {
            if (auto image = imageWithContentsOfFile(*path)) {
                image->name_ = name;
                return image;
            }
        }
    }
    const std::map<std::string, ManifestEntry>& entries = manifest(bundle->resourcePath());
    // Looked up by the name without its extension, so "icon" and "icon.png" find the same entry.
    if (auto it = entries.find(base); it != entries.end()) {
        if (it->second.unreadable) {
            reportOnce("image art in the manifest unreadable", name);
        }
        auto image = std::make_shared<UIImage>(it->second.size, 2);
        image->name_ = name;
        image->art_ = it->second.art;
        UIEdgeInsets caps = it->second.caps;
        // Entries without positive caps keep the resizing mode the image was made with.
        if (caps.top > 0 || caps.left > 0 || caps.bottom > 0 || caps.right > 0) {
            image->capInsets_ = caps;
            image->resizingMode_ = UIImageResizingMode::Stretch;
        }
        return image;
    }
    reportOnce("image not in the bundle", name);
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::emptyImageNamed(const std::string& name) {
    auto image = std::make_shared<UIImage>();
    image->name_ = name;
    return image;
}

std::shared_ptr<UIImage> UIImage::bitmap(CGSize size, double scale, RGBA fill) {
    auto image = std::make_shared<UIImage>(size, scale);
    image->pixelWidth_ = static_cast<int>(std::lround(size.width * scale));
    image->pixelHeight_ = static_cast<int>(std::lround(size.height * scale));
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    // Pixels lie row by row, as pixelAt expects.
    image->pixels_.assign(static_cast<size_t>(image->pixelWidth_) * image->pixelHeight_, fill);
    return image;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets,
                                                              UIImageResizingMode mode) const {
    // The insets go on a copy, so others that share this image see no change.
    auto copy = std::make_shared<UIImage>(*this);
    copy->capInsets_ = insets;
    copy->resizingMode_ = mode;
    return copy;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(long left, long top) const {
    // The right and bottom caps are what is left after one stretchable point.
    double right = left > 0 ? std::max(0.0, size_.width - left - 1) : 0;
    // A height of 20 with a top cap of 9 leaves 10 for the bottom and one row to stretch. A cap of
    // 0 means no caps on that axis, and a cap beyond the picture leaves 0 rather than a negative
    // inset.
    double bottom = top > 0 ? std::max(0.0, size_.height - top - 1) : 0;
    return resizableImageWithCapInsets(UIEdgeInsetsMake(top, left, bottom, right),
                                       UIImageResizingMode::Stretch);
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

RGBA UIImage::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_ || pixels_.empty()) {
        return {};
    }
    return pixels_[static_cast<size_t>(y) * pixelWidth_ + x];
}

RGBA UIImage::colorAtPoint(CGPoint point) const {
    // Floored before the cast, which alone would cut towards zero: at scale 2 a point at -0.2 must
    // become pixel -1 and count as outside, not pixel 0.
    return pixelAt(static_cast<int>(std::floor(point.x * scale_)),
                   static_cast<int>(std::floor(point.y * scale_)));
}

CGContext::CGContext(CGSize size, bool opaque, double scale)
    : size_(size),
      scale_(scale > 0 ? scale : 1),
      width_(std::max(static_cast<int>(std::lround(size.width * scale_)), 0)),
      height_(std::max(static_cast<int>(std::lround(size.height * scale_)), 0)),
      pixels_(new RGBA[static_cast<size_t>(width_) * height_]) {
    // An opaque context starts as solid black, any other as transparent zeros. The buffer has to
    // be filled either way, because blend reads the alpha already there.
    if (opaque) {
        coverRows(pixels_.get(), static_cast<size_t>(width_), height_, RGBA{0, 0, 0, 255});
    } else {
        std::memset(pixels_.get(), 0, static_cast<size_t>(width_) * height_ * sizeof(RGBA));
    }
}

// The loops below walk rows through plain pointers and call nothing per pixel: views that redraw every
// frame (a waveform) fill a whole bitmap at the screen's pixels each time, in unoptimised builds too.
void CGContext::blend(RGBA& d, RGBA c) {
    // Nothing below can show in either case, so the colour is stored as it is. Past this test the
    // alpha below is above zero, which keeps outA above zero for the division.
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    if (c.a == 0) {
        return;
    }
    double a = c.a / 255.0;
    double below = d.a / 255.0;
    double outA = a + below * (1 - a);
    auto mix = [&](std::uint8_t s, std::uint8_t t) {
        // Colours are not premultiplied, hence the division by outA. Red at alpha 128 over opaque
        // white gives outA 1 and 255, 127, 127.
        return static_cast<std::uint8_t>(std::lround((s * a + t * below * (1 - a)) / outA));
    };
    d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<std::uint8_t>(std::lround(outA * 255))};
}

void CGContext::coverRows(RGBA* first, size_t span, int rows, RGBA colour) const {
    // Fills one row and copies it to the others, which start width_ pixels apart. `span` must not
    // exceed width_, or memcpy would get overlapping ranges.
    if (span == 0 || rows <= 0) {
        return;
    }
    for (RGBA *p = first, *end = first + span; p != end; ++p) {
        *p = colour;
    }
    for (int y = 1; y < rows; ++y) {
        std::memcpy(first + static_cast<size_t>(y) * width_, first, span * sizeof(RGBA));
    }
}

void CGContext::fillRect(const CGRect& rect) {
    int x0 = std::max(static_cast<int>(std::lround(rect.origin.x * scale_)), 0);
    int y0 = std::max(static_cast<int>(std::lround(rect.origin.y * scale_)), 0);
    // The far edge is rounded by itself rather than adding a rounded width, so neighbours meet: at
    // scale 2, rectangles from 0 to 0.7 and from 0.7 to 1.4 get the pixel edges 0, 1 and 3, with
    // no gap or overlap.
    int x1 = std::min(static_cast<int>(std::lround((rect.origin.x + rect.size.width) * scale_)), width_);
    int y1 = std::min(static_cast<int>(std::lround((rect.origin.y + rect.size.height) * scale_)), height_);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    RGBA* first = pixels_.get() + static_cast<size_t>(y0) * width_ + x0;
    size_t span = static_cast<size_t>(x1 - x0);
    // An opaque colour needs nothing from the pixels below, so whole rows can be copied.
    if (fill_.a == 255) {
        coverRows(first, span, y1 - y0, fill_);
        return;
    }
    for (int y = y0; y < y1; ++y) {
        RGBA* row = first + static_cast<size_t>(y - y0) * width_;
        for (RGBA *p = row, *end = row + span; p != end; ++p) {
            blend(*p, fill_);
        }
    }
}

void CGContext::fillTriangle(CGPoint a, CGPoint b, CGPoint c) {
    // Twice the signed area; its sign tells which way round the corners run, and both ways are
    // accepted.
    double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) {
        return;
    }
    // Only the pixels whose centres can lie inside: those of the triangle's bounding box.
    int x0 = std::clamp(static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) * scale_)), 0, width_);
    int x1 = std::clamp(static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) * scale_)) + 1, 0, width_);
    int y0 = std::clamp(static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) * scale_)), 0, height_);
    int y1 = std::clamp(static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) * scale_)) + 1, 0, height_);
    for (int y = y0; y < y1; ++y) {
        double py = (y + 0.5) / scale_;
        RGBA* row = pixels_.get() + static_cast<size_t>(y) * width_;
        for (int x = x0; x < x1; ++x) {
            double px = (x + 0.5) / scale_;
            double w0 = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
            double w1 = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
            double w2 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            // Each w tells on which side of one edge the pixel centre lies; inside, all have the
            // sign of the area. For (0,0), (4,0), (0,4) at scale 1 the first pixel's centre (0.5,
            // 0.5) gives 12, 2 and 2, against an area of 16. Zero counts as inside, so centres on
            // an edge are painted.
            bool inside = area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
            if (inside) {
                blend(row[x], fill_);
            }
        }
    }
}

void CGContext::strokeLine(CGPoint from, CGPoint to) {
    double dx = to.x - from.x, dy = to.y - from.y;
    double lengthSquared = dx * dx + dy * dy;
    // A line thinner than a pixel still covers one pixel across, as a hairline shows on the phone; a thin
    // line on a pixel edge would otherwise reach no pixel centre and vanish.
    double half = std::max(lineWidth_, 1 / scale_) / 2;
    // Distances are compared squared, which saves a square root per pixel. At scale 2 a width of
    // 0.2 is raised to 0.5 points, one pixel, so `half` is 0.25.
    double halfSquared = half * half;
    // Only pixels near the segment can be within half the line width of it: a waveform strokes hundreds of
    // short segments a frame, and scanning the whole bitmap for each made a frame take longer than a frame.
    auto first = [&](double a, double b, int size) {
        // The extra pixel here and in `last` is only a margin, since the distance test decides.
        // Clamping keeps the loops inside the buffer, with `last` as the exclusive end.
        return std::clamp(static_cast<int>(std::floor((std::min(a, b) - half) * scale_)) - 1, 0, size);
    };
    auto last = [&](double a, double b, int size) {
        return std::clamp(static_cast<int>(std::ceil((std::max(a, b) + half) * scale_)) + 1, 0, size);
    };
    int x0 = first(from.x, to.x, width_), x1 = last(from.x, to.x, width_);
    int y0 = first(from.y, to.y, height_), y1 = last(from.y, to.y, height_);
    for (int y = y0; y < y1; ++y) {
        double py = (y + 0.5) / scale_;
        RGBA* row = pixels_.get() + static_cast<size_t>(y) * width_;
        for (int x = x0; x < x1; ++x) {
            double px = (x + 0.5) / scale_;
            // Where along the segment the nearest point lies, 0 at `from` and 1 at `to`. Clamping
            // it below gives the line round ends: from (0,0) to (10,0), a centre at x 12.5 has t
            // 1.25, cut to 1, and is measured from the end point. A segment of no length paints a
            // dot.
            double t = lengthSquared > 0 ? ((px - from.x) * dx + (py - from.y) * dy) / lengthSquared : 0;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            double ex = px - (from.x + t * dx);
            double ey = py - (from.y + t * dy);
            if (ex * ex + ey * ey <= halfSquared) {
                blend(row[x], stroke_);
            }
        }
    }
}

void CGContext::drawImage(const UIImage& image, const CGRect& rect) {
    // Only pixels are read here; the image's art, cap insets and rendering mode play no part.
    if (!image.hasPixels() || rect.size.width <= 0 || rect.size.height <= 0) {
        return;
    }
    int x0 = static_cast<int>(std::lround(rect.origin.x * scale_));
    int y0 = static_cast<int>(std::lround(rect.origin.y * scale_));
    int w = static_cast<int>(std::lround(rect.size.width * scale_));
    int h = static_cast<int>(std::lround(rect.size.height * scale_));
    int sourceWidth = image.pixelWidth();
    int sourceHeight = image.pixelHeight();
    const RGBA* source = image.pixels().data();
    // y counts rows of the target rectangle, so the bounds cut off what lies outside the context:
    // with y0 at -3 the first row drawn is 3. A height that rounds to 0 never enters the loop, so
    // the division by h is not reached.
    for (int y = std::max(0, -y0); y < std::min(h, height_ - y0); ++y) {
        // Nearest neighbour, taken at the centre of the target row: four source rows drawn into
        // two pick rows 1 and 3. As y + 0.5 stays below h, the result stays below sourceHeight.
        int sy = static_cast<int>((y + 0.5) * sourceHeight / h);
        const RGBA* sourceRow = source + static_cast<size_t>(sy) * sourceWidth;
        RGBA* row = pixels_.get() + static_cast<size_t>(y0 + y) * width_;
        for (int x = std::max(0, -x0); x < std::min(w, width_ - x0); ++x) {
            RGBA c = sourceRow[static_cast<int>((x + 0.5) * sourceWidth / w)];
            if (c.a > 0) {
                blend(row[x0 + x], c);
            }
        }
    }
}

std::shared_ptr<UIImage> CGContext::makeImage() const {
    auto image = std::make_shared<UIImage>(size_, scale_);
    image->pixelWidth_ = width_;
    image->pixelHeight_ = height_;
    // The pixels are copied, so drawing may go on in the context without changing images already
    // made.
    image->pixels_.assign(pixels_.get(), pixels_.get() + static_cast<size_t>(width_) * height_);
    return image;
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale) {
    if (size.width <= 0 || size.height <= 0) {
        // The null entry keeps begin and end paired: without it the matching end would pop the
        // enclosing context. Until then there is no current context.
        contextStack.push_back(nullptr);
        return;
    }
    // A scale of 0 or less means 2 here, so the constructor's own fallback to 1 is not used on
    // this path.
    contextStack.push_back(std::make_unique<CGContext>(size, opaque, scale <= 0 ? 2 : scale));
}

CGContext* UIGraphicsGetCurrentContext() {
    // The stack owns the context, so the pointer is good only until the matching end. It is also
    // null inside a begin with an empty size.
    return contextStack.empty() ? nullptr : contextStack.back().get();
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    CGContext* context = UIGraphicsGetCurrentContext();
    return context ? context->makeImage() : nullptr;
}

void UIGraphicsEndImageContext() {
    // An end without a begin does nothing.
    if (!contextStack.empty()) {
        contextStack.pop_back();
    }
}
