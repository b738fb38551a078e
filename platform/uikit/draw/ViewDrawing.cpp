#include "platform/uikit/draw/ViewDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include "platform/avfoundation/CMTime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/AVPlayerLayer.h"
#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/FXBlurView.h"
#include "platform/uikit/NSTextAttachment.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/Unicode.h"

namespace {

constexpr const char* kPictureFontFamily = kViewPictureFontFamily;

const UIColor kPictureTint(0, 122 / 255.0, 1);
const UIColor kPlaceholderGrey(0.78, 0.78, 0.8);

// One drawing pass: the cairo context in points and what pango reported.
struct Painter {
    cairo_t* cr;
    // One pango context for every text of the pass: making one per text cost most of a picture's time.
    PangoContext* text = nullptr;
    int unknownGlyphs = 0;
};

// What a pass would put on the canvas, folded into one number instead of pixels: every fill, stroke, clip
// and paint with its path, transform and colour, every text with its runs and frame, every image with its
// pixels. A pass that keeps one on its context (as user data) lays no text out and fills no pixel.
class Fingerprint {
  public:
    void add(const void* bytes, size_t size) {
        const auto* byte = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < size; ++i) {
            value_ = (value_ ^ byte[i]) * 0x100000001b3ull;
        }
    }
    void add(double number) { add(&number, sizeof number); }
    void add(std::uint64_t number) { add(&number, sizeof number); }
    void add(std::string_view text) {
        add(static_cast<std::uint64_t>(text.size()));
        add(text.data(), text.size());
    }
    void add(const char* text) { add(std::string_view(text)); }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

const cairo_user_data_key_t kFingerprintKey{};

Fingerprint* fingerprintOf(cairo_t* cr) {
    return static_cast<Fingerprint*>(cairo_get_user_data(cr, &kFingerprintKey));
}

// What a pass puts on the canvas that a reader of the picture would look for, in the order it is drawn: each
// line of text with the view that drew it and whether the layout had to cut it, each fill that grounds what
// lies under it, each screen's view, and each box standing for a picture without pixels; rectangles in
// window points, after clipping. One line a mark, tab-separated (see drawWindowRecorded). A pass that keeps
// one on its context (as user data) draws as usual and records besides.
class DrawnRecorder {
  public:
    explicit DrawnRecorder(double scale) : scale_(scale) {}

    // The marks made until the matching leave belong to `key`'s view, or to the part of the screen it
    // names (the status bar, the alerts).
    void enter(const void* key, const std::string& className) {
        chain_.push_back(std::to_string(idOf(key)) + ":" + className);
    }
    void leave() { chain_.pop_back(); }

    // The opacity of the groups being drawn into, all together.
    double opacity = 1;
    // Whether a fill of this opacity (of its own) is a ground a person sees, if only as a tint over what lies
    // under it (a dimmed backdrop, a translucent bar); fainter ones (shadows) are not recorded.
    bool grounds(double alpha) const { return alpha * opacity >= 0.2 - 1e-9; }
    // The number of a view (or part of the screen) in this picture's record.
    int idOf(const void* key) {
        return ids_.try_emplace(key, static_cast<int>(ids_.size()) + 1).first->second;
    }
    // Texts that are part of a picture (a missing picture's caption, the player's stand-in) are no text of
    // a view.
    int quiet = 0;
    // The label whose text is being laid out, if a label's.
    const UILabel* label = nullptr;

    // `rect` in the context's user space, clipped, in window points; empty when clipped away.
    CGRect windowRect(cairo_t* cr, CGRect rect) const {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        x0 = std::max(x0, CGRectGetMinX(rect));
        y0 = std::max(y0, CGRectGetMinY(rect));
        x1 = std::min(x1, CGRectGetMaxX(rect));
        y1 = std::min(y1, CGRectGetMaxY(rect));
        if (x1 <= x0 || y1 <= y0) {
            return CGRectZero;
        }
        double xs[] = {x0, x1};
        double ys[] = {y0, y1};
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        for (double x : xs) {
            for (double y : ys) {
                double dx = x, dy = y;
                cairo_user_to_device(cr, &dx, &dy);
                left = std::min(left, dx / scale_);
                right = std::max(right, dx / scale_);
                top = std::min(top, dy / scale_);
                bottom = std::max(bottom, dy / scale_);
            }
        }
        return CGRectMake(left, top, right - left, bottom - top);
    }

    // A line of text; `cut` says how the layout cut the text it belongs to ("" when it did not). A label's
    // line says what of its cut the app chose ("mode", "lines") and whether it centres its text.
    void text(const CGRect& rect, const std::string& cut, const std::string& shown) {
        std::string rest = "\t" + (cut.empty() ? std::string("-") : cut);
        if (label) {
            rest += std::string("\tlabel\t") + lineBreakName(label->lineBreakMode) + "\t" +
                    std::to_string(label->numberOfLines()) + "\t" +
                    (label->lineBreakMode.chosen() ? "mode" : "-") + "," +
                    (label->numberOfLinesChosen() ? "lines" : "-") +
                    (label->textAlignment == NSTextAlignment::Center ? ",centred" : "");
        } else {
            rest += "\t-\t-\t-\t-";
        }
        mark("text", rect, rest + "\t" + plain(shown));
    }
    // A fill of `alpha` (of its own, before the groups' opacity).
    void fill(const CGRect& rect, double alpha) {
        char rest[32];
        std::snprintf(rest, sizeof rest, "\t%.2f", std::min(1.0, alpha * opacity));
        mark("fill", rect, rest);
    }
    // The view of a screen (a view controller's own), where it lies.
    void screen(const CGRect& rect) { mark("screen", rect, ""); }
    // The picture was drawn while a screen came or went.
    void transition(const CGRect& rect) { mark("transition", rect, ""); }
    // Whether every pixel of the image is opaque.
    bool opaque(const UIImage& image) {
        auto [found, added] = opaque_.try_emplace(&image, true);
        if (added) {
            for (const RGBA& pixel : image.pixels()) {
                if (pixel.a != 255) {
                    found->second = false;
                    break;
                }
            }
        }
        return found->second;
    }
    void missing(const CGRect& rect, const std::string& name) { mark("missing", rect, "\t" + plain(name)); }

    const std::string& lines() const { return lines_; }

  private:
    static const char* lineBreakName(NSLineBreakMode mode) {
        switch (mode) {
            case NSLineBreakMode::ByWordWrapping:
                return "word-wrapping";
            case NSLineBreakMode::ByCharWrapping:
                return "char-wrapping";
            case NSLineBreakMode::ByClipping:
                return "clipping";
            case NSLineBreakMode::ByTruncatingHead:
                return "truncating-head";
            case NSLineBreakMode::ByTruncatingTail:
                return "truncating-tail";
            case NSLineBreakMode::ByTruncatingMiddle:
                return "truncating-middle";
        }
        return "?";
    }
    static std::string plain(std::string text) {
        for (char& c : text) {
            if (c == '\t' || c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        return text;
    }
    void mark(const char* kind, const CGRect& rect, const std::string& rest) {
        if (rect.size.width <= 0 || rect.size.height <= 0) {
            return;
        }
        char box[128];
        std::snprintf(box, sizeof box, "%s\t%.2f\t%.2f\t%.2f\t%.2f\t", kind, rect.origin.x, rect.origin.y,
                      rect.size.width, rect.size.height);
        lines_ += box;
        for (size_t i = 0; i < chain_.size(); ++i) {
            lines_ += (i ? ">" : "") + chain_[i];
        }
        lines_ += rest + "\n";
    }

    double scale_;
    std::unordered_map<const void*, int> ids_;
    std::unordered_map<const UIImage*, bool> opaque_;
    std::vector<std::string> chain_;
    std::string lines_;
};

const cairo_user_data_key_t kRecorderKey{};

DrawnRecorder* recorderOf(cairo_t* cr) {
    return static_cast<DrawnRecorder*>(cairo_get_user_data(cr, &kRecorderKey));
}

// The marks made while it lives belong to `key`'s view (or to the part of the screen it names).
class RecordedPart {
  public:
    RecordedPart(cairo_t* cr, const void* key, const std::string& className) : record_(recorderOf(cr)) {
        if (record_) {
            record_->enter(key, className);
        }
    }
    ~RecordedPart() {
        if (record_) {
            record_->leave();
        }
    }
    RecordedPart(const RecordedPart&) = delete;
    RecordedPart& operator=(const RecordedPart&) = delete;
    DrawnRecorder* record() const { return record_; }

  private:
    DrawnRecorder* record_;
};

void addMatrix(Fingerprint& print, cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) {
        print.add(v);
    }
}

// The path element by element: a header's padding holds no defined bytes.
void addPath(Fingerprint& print, cairo_t* cr) {
    cairo_path_t* path = cairo_copy_path(cr);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& header = path->data[i];
        print.add(static_cast<std::uint64_t>(header.header.type));
        for (int j = 1; j < header.header.length; ++j) {
            print.add(path->data[i + j].point.x);
            print.add(path->data[i + j].point.y);
        }
    }
    cairo_path_destroy(path);
    cairo_new_path(cr);
}

void addSource(Fingerprint& print, cairo_t* cr) {
    double channels[4] = {0, 0, 0, 0};
    cairo_pattern_t* source = cairo_get_source(cr);
    print.add(static_cast<std::uint64_t>(cairo_pattern_get_type(source)));
    cairo_pattern_get_rgba(source, &channels[0], &channels[1], &channels[2], &channels[3]);
    for (double v : channels) {
        print.add(v);
    }
}

void fill(cairo_t* cr) {
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("fill");
        addMatrix(*print, cr);
        addSource(*print, cr);
        addPath(*print, cr);
        return;
    }
    if (DrawnRecorder* record = recorderOf(cr)) {
        double alpha = 0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (cairo_pattern_get_rgba(cairo_get_source(cr), nullptr, nullptr, nullptr, &alpha) ==
                CAIRO_STATUS_SUCCESS &&
            record->grounds(alpha)) {
            cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
            record->fill(record->windowRect(cr, CGRectMake(x0, y0, x1 - x0, y1 - y0)), alpha);
        }
    }
    cairo_fill(cr);
}

void stroke(cairo_t* cr) {
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("stroke");
        print->add(cairo_get_line_width(cr));
        print->add(static_cast<std::uint64_t>(cairo_get_line_cap(cr)));
        print->add(static_cast<std::uint64_t>(cairo_get_line_join(cr)));
        addMatrix(*print, cr);
        addSource(*print, cr);
        addPath(*print, cr);
        return;
    }
    cairo_stroke(cr);
}

void clip(cairo_t* cr) {
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("clip");
        addMatrix(*print, cr);
        addPath(*print, cr);
        return;
    }
    cairo_clip(cr);
}

// Clips end with the state they were made in.
void save(cairo_t* cr) {
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("save");
    }
    cairo_save(cr);
}

void restore(cairo_t* cr) {
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("restore");
    }
    cairo_restore(cr);
}

void paint(cairo_t* cr) {
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("paint");
        addSource(*print, cr);
        return;
    }
    cairo_paint(cr);
}

// Ends a group begun with cairo_push_group.
void paintGroup(cairo_t* cr, double alpha) {
    cairo_pop_group_to_source(cr);
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("group");
        print->add(alpha);
        return;
    }
    cairo_paint_with_alpha(cr, alpha);
}

void setSource(cairo_t* cr, const UIColor& color, double alpha = 1) {
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha() * alpha);
}

void roundedRectPath(cairo_t* cr, const CGRect& rect, double radius) {
    radius = std::clamp(radius, 0.0, std::min(rect.size.width, rect.size.height) / 2);
    double x = rect.origin.x;
    double y = rect.origin.y;
    double w = rect.size.width;
    double h = rect.size.height;
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, const CGRect& rect, const UIColor& color, double radius = 0) {
    roundedRectPath(cr, rect, radius);
    setSource(cr, color);
    fill(cr);
}

// ---- text ----

struct TextStyle {
    UIFontPtr font;
    UIColorPtr color;
    NSTextAlignment alignment = NSTextAlignment::Left;
    // 0: as many as fit in the rect's height.
    int lines = 1;
    NSLineBreakMode lineBreak = NSLineBreakMode::ByTruncatingTail;
    bool centreVertically = true;
};

// Pango keeps lengths in ints of 1/1024 point, which a font or frame of a few million points overflows:
// nothing larger than this shows any differently on a screen.
constexpr double kMostPangoPoints = 1 << 16;
// Fonts are drawn this large at most: cairo leaks the glyph caches of far larger ones it cannot make.
constexpr double kMostFontPoints = 4096;

int pangoUnits(double points) {
    return std::isfinite(points)
               ? static_cast<int>(std::clamp(points, -kMostPangoPoints, kMostPangoPoints) * PANGO_SCALE)
               : 0;
}

PangoFontDescription* fontDescription(const UIFont& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, kPictureFontFamily);
    pango_font_description_set_absolute_size(description,
                                             pangoUnits(std::min(font.pointSize(), kMostFontPoints)));
    const std::string& name = font.fontName();
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    if (font.isBold() || name.find("Bold") != std::string::npos ||
        name.find("Semibold") != std::string::npos) {
        weight = PANGO_WEIGHT_BOLD;
    } else if (name.find("Medium") != std::string::npos) {
        weight = PANGO_WEIGHT_MEDIUM;
    } else if (name.find("Light") != std::string::npos || name.find("Thin") != std::string::npos) {
        weight = PANGO_WEIGHT_LIGHT;
    }
    pango_font_description_set_weight(description, weight);
    return description;
}

void drawAttachment(cairo_t* cr, PangoAttrShape* shape, gboolean doPath, gpointer);

// The code point starting at `byte` of UTF-8 text, moving `byte` past it (a bad byte reads as U+FFFD).
char32_t nextCodePoint(const std::string& text, size_t& byte) {
    auto lead = static_cast<unsigned char>(text[byte]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xe  ? 3
                    : (lead >> 3) == 0x1e ? 4
                                          : 0;
    if (length == 0 || byte + length > text.size()) {
        ++byte;
        return 0xfffd;
    }
    char32_t codePoint = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[byte + i]) & 0x3f);
    }
    byte += length;
    return codePoint;
}

void drawImage(Painter& painter, const UIImage& image, const CGRect& rect, UIViewContentMode mode);

// The attributes of each run of `text` as pango attributes over its UTF-8 bytes.
PangoAttrList* pangoAttributes(const NSAttributedString& text, const TextStyle& style, std::string& shown) {
    PangoAttrList* list = pango_attr_list_new();
    const std::string& source = text.string();
    shown.clear();
    size_t unit = 0;
    size_t byte = 0;
    UIFontPtr runFont;
    UIColorPtr runColor;
    PangoAttribute* runFontAttribute = nullptr;
    PangoAttribute* runLineHeight = nullptr;
    PangoAttribute* runForeground = nullptr;
    PangoAttribute* runAlpha = nullptr;
    while (byte < source.size()) {
        size_t start = byte;
        char32_t codePoint = nextCodePoint(source, byte);
        NSTextAttributes attributes = text.attributesAtIndex(unit);
        unit += codePoint > 0xffff ? 2 : 1;
        auto first = static_cast<guint>(shown.size());
        // Control characters (markers some texts carry) take no room and show nothing, as on the phone.
        if (codePoint >= 0x20 || codePoint == '\n' || codePoint == '\t') {
            shown.append(source, start, byte - start);
        }
        auto last = static_cast<guint>(shown.size());
        UIFontPtr font = attributes.font ? attributes.font
                         : style.font    ? style.font
                                         : TextLayout::defaultFont();
        UIColorPtr color = attributes.foregroundColor ? attributes.foregroundColor : style.color;
        // A character in the run's font and colour lengthens the run: pango itemizes and shapes the text
        // once for every change of its attributes, which over a long text made of one attribute a
        // character took the square of its length.
        if (font && font == runFont) {
            runFontAttribute->end_index = runLineHeight->end_index = last;
        } else if (font) {
            PangoFontDescription* description = fontDescription(*font);
            PangoAttribute* attribute = pango_attr_font_desc_new(description);
            pango_font_description_free(description);
            attribute->start_index = first;
            attribute->end_index = last;
            pango_attr_list_insert(list, attribute);
            // Lines as high as the text metrics make them, so the text fits the frames layout gave it.
            PangoAttribute* lineHeight = pango_attr_line_height_new_absolute(pangoUnits(font->lineHeight()));
            lineHeight->start_index = first;
            lineHeight->end_index = last;
            pango_attr_list_insert(list, lineHeight);
            runFont = font;
            runFontAttribute = attribute;
            runLineHeight = lineHeight;
        }
        if (color && color == runColor) {
            runForeground->end_index = runAlpha->end_index = last;
        } else if (color) {
            auto channel = [](double v) {
                return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
            };
            PangoAttribute* foreground = pango_attr_foreground_new(
                channel(color->red()), channel(color->green()), channel(color->blue()));
            foreground->start_index = first;
            foreground->end_index = last;
            pango_attr_list_insert(list, foreground);
            PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(color->alpha()));
            alpha->start_index = first;
            alpha->end_index = last;
            pango_attr_list_insert(list, alpha);
            runColor = color;
            runForeground = foreground;
            runAlpha = alpha;
        }
        if (attributes.attachment && codePoint == 0xfffc) {
            const NSTextAttachment& attachment = *attributes.attachment;
            CGRect box = attachment.bounds;
            if (box.size.width <= 0 || box.size.height <= 0) {
                box.size = attachment.image ? attachment.image->size() : CGSize{};
            }
            // Pango's y grows downwards from the baseline; the attachment's bounds lift it above it.
            PangoRectangle logical{0, pangoUnits(-(box.origin.y + box.size.height)),
                                   pangoUnits(box.size.width), pangoUnits(box.size.height)};
            PangoAttribute* shape =
                pango_attr_shape_new_with_data(&logical, &logical, attachment.image.get(), nullptr, nullptr);
            shape->start_index = first;
            shape->end_index = last;
            pango_attr_list_insert(list, shape);
        }
    }
    return list;
}

struct ShapeContext {
    Painter* painter;
};

void drawAttachment(cairo_t* cr, PangoAttrShape* shape, gboolean doPath, gpointer data) {
    if (doPath || !shape->data) {
        return;
    }
    auto* context = static_cast<ShapeContext*>(data);
    double x = 0;
    double y = 0;
    cairo_get_current_point(cr, &x, &y);
    CGRect rect = CGRectMake(
        x + shape->logical_rect.x / double(PANGO_SCALE), y + shape->logical_rect.y / double(PANGO_SCALE),
        shape->logical_rect.width / double(PANGO_SCALE), shape->logical_rect.height / double(PANGO_SCALE));
    drawImage(*context->painter, *static_cast<const UIImage*>(shape->data), rect,
              UIViewContentMode::ScaleToFill);
}

PangoAlignment pangoAlignment(NSTextAlignment alignment) {
    switch (alignment) {
        case NSTextAlignment::Center:
            return PANGO_ALIGN_CENTER;
        case NSTextAlignment::Right:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

void addFont(Fingerprint& print, const UIFontPtr& font) {
    if (!font) {
        print.add("no font");
        return;
    }
    print.add(font->fontName());
    print.add(font->pointSize());
    print.add(static_cast<std::uint64_t>(font->isBold()));
}

void addColour(Fingerprint& print, const UIColorPtr& color) {
    // Not a conditional between two braced lists: the loop would read their arrays after they ended.
    if (!color) {
        print.add(-1.0);
        return;
    }
    for (double v : {color->red(), color->green(), color->blue(), color->alpha()})
        print.add(v);
}

void addImage(Fingerprint& print, const UIImage& image);

// Everything the text's drawing reads: its characters, each one's attributes, the style and the frame.
void addText(Fingerprint& print, cairo_t* cr, const NSAttributedString& text, const CGRect& rect,
             const TextStyle& style) {
    print.add("text");
    addMatrix(print, cr);
    for (double v : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}) {
        print.add(v);
    }
    addFont(print, style.font);
    addColour(print, style.color);
    for (auto v :
         {static_cast<std::uint64_t>(style.alignment), static_cast<std::uint64_t>(style.lines),
          static_cast<std::uint64_t>(style.lineBreak), static_cast<std::uint64_t>(style.centreVertically)}) {
        print.add(v);
    }
    print.add(text.string());
    for (size_t unit = 0; unit < text.length(); ++unit) {
        NSTextAttributes attributes = text.attributesAtIndex(unit);
        addFont(print, attributes.font);
        addColour(print, attributes.foregroundColor);
        print.add(attributes.lineSpacing.value_or(-1));
        print.add(attributes.alignment ? static_cast<double>(*attributes.alignment) : -1.0);
        if (const auto& attachment = attributes.attachment) {
            const CGRect& box = attachment->bounds;
            for (double v : {box.origin.x, box.origin.y, box.size.width, box.size.height}) {
                print.add(v);
            }
            if (attachment->image) {
                addImage(print, *attachment->image);
            }
        }
    }
}

// Each line shown of the laid-out text, where it lands on the window, and how the text was cut to fit
// `own` (the text's rectangle, in the layout's coordinates): ellipsized, lines left out, or glyphs
// reaching out of it by more than a point (neighbouring lines' glyph extents touch).
void recordTextLines(DrawnRecorder& record, cairo_t* cr, PangoLayout* layout, int shownLines,
                     const CGRect& own, const std::string& shown) {
    constexpr double kSlack = 1;
    std::vector<std::pair<CGRect, std::string>> lines;
    const char* cut = pango_layout_is_ellipsized(layout)                 ? "ellipsized"
                      : pango_layout_get_line_count(layout) > shownLines ? "lines-dropped"
                                                                         : "";
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int index = 0;
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle ink;
        pango_layout_iter_get_line_extents(iter, &ink, nullptr);
        CGRect rect = CGRectMake(ink.x / double(PANGO_SCALE), ink.y / double(PANGO_SCALE),
                                 ink.width / double(PANGO_SCALE), ink.height / double(PANGO_SCALE));
        if (*cut == '\0' && rect.size.width > 0 && rect.size.height > 0) {
            if (CGRectGetMinX(rect) < CGRectGetMinX(own) - kSlack ||
                CGRectGetMaxX(rect) > CGRectGetMaxX(own) + kSlack) {
                cut = "clipped";
            } else if (CGRectGetMinY(rect) < CGRectGetMinY(own) - kSlack ||
                       CGRectGetMaxY(rect) > CGRectGetMaxY(own) + kSlack) {
                cut = "clipped-vertically";
            }
        }
        auto start = static_cast<size_t>(std::min<int>(line->start_index, static_cast<int>(shown.size())));
        lines.emplace_back(rect, shown.substr(start, static_cast<size_t>(line->length)));
    } while (++index < shownLines && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    for (const auto& [rect, text] : lines) {
        record.text(record.windowRect(cr, rect), cut, text);
    }
}

// At most this much narrower than the font draws it.
constexpr double kMostSqueeze = 1.5;

// The UTF-16 units of a text too long for its frame that are not laid out: past as many characters as
// the frame could show in the text's smallest font at a tenth of an em each (no glyph is narrower), its
// tail, or its head or middle where the text is cut or placed there. Pango lays a text out in time that
// grows with its length, and a reply may carry megabytes of it.
std::pair<size_t, size_t> unshownUnits(const NSAttributedString& text, const CGRect& rect,
                                       const TextStyle& style, NSTextAlignment alignment) {
    UIFontPtr base = style.font ? style.font : TextLayout::defaultFont();
    double smallest = base ? base->pointSize() : 1;
    for (size_t unit = 0; unit < text.length(); ++unit) {
        if (UIFontPtr font = text.attributesAtIndex(unit).font) {
            smallest = std::min(smallest, font->pointSize());
        }
    }
    double em = std::max(1.0, std::isfinite(smallest) ? smallest : 1.0);
    double lines = style.lines > 0 ? style.lines : std::floor(rect.size.height / em) + 1;
    double perLine = std::ceil(rect.size.width * kMostSqueeze / (em / 10)) + 1;
    double most = std::min(lines * perLine, 1e9);
    size_t length = text.length();
    if (!(most < static_cast<double>(length))) {
        return {0, 0};
    }
    auto kept = static_cast<size_t>(most);
    bool clipped = style.lines == 1 && (style.lineBreak == NSLineBreakMode::ByClipping ||
                                        style.lineBreak == NSLineBreakMode::ByWordWrapping ||
                                        style.lineBreak == NSLineBreakMode::ByCharWrapping);
    if (style.lineBreak == NSLineBreakMode::ByTruncatingHead ||
        (clipped && alignment == NSTextAlignment::Right)) {
        return {0, length - kept};
    }
    if (style.lineBreak == NSLineBreakMode::ByTruncatingMiddle ||
        (clipped && alignment == NSTextAlignment::Center)) {
        return {kept / 2, length - kept / 2};
    }
    return {kept, length};
}

bool sameAttributes(const NSTextAttributes& a, const NSTextAttributes& b) {
    return a.font == b.font && a.foregroundColor == b.foregroundColor && a.lineSpacing == b.lineSpacing &&
           a.alignment == b.alignment && a.attachment == b.attachment;
}

// `text` without its UTF-16 units from `left.first` up to `left.second`, each character keeping its
// attributes.
NSAttributedString withoutUnits(const NSAttributedString& text, std::pair<size_t, size_t> left) {
    NSAttributedString kept;
    const std::string& source = text.string();
    std::string piece;
    NSTextAttributes pieceAttributes;
    size_t unit = 0;
    for (size_t byte = 0; byte < source.size();) {
        size_t start = byte;
        char32_t codePoint = nextCodePoint(source, byte);
        size_t at = unit;
        unit += codePoint > 0xffff ? 2 : 1;
        if (at >= left.first && at < left.second) {
            continue;
        }
        NSTextAttributes attributes = text.attributesAtIndex(at);
        if (!piece.empty() && !sameAttributes(attributes, pieceAttributes)) {
            kept.append(NSAttributedString(piece, pieceAttributes));
            piece.clear();
        }
        pieceAttributes = attributes;
        piece.append(source, start, byte - start);
    }
    if (!piece.empty()) {
        kept.append(NSAttributedString(piece, pieceAttributes));
    }
    return kept;
}

// Draws text into `rect` (clipped to it) and answers the width of its widest line.
double drawText(Painter& painter, const NSAttributedString& text, const CGRect& rect,
                const TextStyle& style) {
    if (text.length() == 0 || rect.size.width <= 0 || rect.size.height <= 0) {
        return 0;
    }
    cairo_t* cr = painter.cr;
    // Of a text box thinner than half a pixel nothing shows (cairo would still fill a whole row of pixels
    // with the glyphs it cuts).
    double pixelsWide = rect.size.width;
    double pixelsHigh = rect.size.height;
    cairo_user_to_device_distance(cr, &pixelsWide, &pixelsHigh);
    if (std::abs(pixelsWide) < 0.5 || std::abs(pixelsHigh) < 0.5) {
        return 0;
    }
    if (Fingerprint* print = fingerprintOf(cr)) {
        addText(*print, cr, text, rect, style);
        return 0;
    }
    save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    clip(cr);
    ShapeContext shapes{&painter};
    pango_cairo_context_set_shape_renderer(painter.text, drawAttachment, &shapes, nullptr);
    // The context follows the transform now in force (an earlier text left it narrowed).
    pango_cairo_update_context(cr, painter.text);
    PangoLayout* layout = pango_layout_new(painter.text);
    NSTextAttributes paragraph = text.attributesAtIndex(0);
    NSTextAlignment alignment = paragraph.alignment.value_or(style.alignment);
    std::pair<size_t, size_t> unshown = unshownUnits(text, rect, style, alignment);
    NSAttributedString shortened =
        unshown.second > unshown.first ? withoutUnits(text, unshown) : NSAttributedString();
    const NSAttributedString& laidOut = unshown.second > unshown.first ? shortened : text;
    std::string shown;
    PangoAttrList* attributes = pangoAttributes(laidOut, style, shown);
    pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    if (paragraph.lineSpacing) {
        pango_layout_set_spacing(layout, pangoUnits(*paragraph.lineSpacing));
    }
    pango_layout_set_alignment(layout, pangoAlignment(alignment));
    // The font's letters (digits and Latin) run a little wider than the text metrics layout measured them
    // with: text the metrics fit in its frame is narrowed to fit, rather than cut short.
    double squeeze = 1;
    // Text without fonts of its own (a field's) is measured in the font it is drawn in.
    bool ownFont = static_cast<bool>(laidOut.attributesAtIndex(0).font);
    NSAttributedString inStyleFont(laidOut.string(), {.font = style.font});
    if (double measured = TextLayout::layout(ownFont || !style.font ? laidOut : inStyleFont, 0).size.width;
        measured > 0) {
        int natural = 0;
        pango_layout_get_size(layout, &natural, nullptr);
        squeeze = std::clamp(natural / double(PANGO_SCALE) / measured, 1.0, kMostSqueeze);
    }
    // Half a point of slack: a text narrowed to the frame's exact width must not lose its last letter.
    int width = pangoUnits(rect.size.width * squeeze + 0.5);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    switch (style.lineBreak) {
        case NSLineBreakMode::ByTruncatingHead:
            ellipsize = PANGO_ELLIPSIZE_START;
            break;
        case NSLineBreakMode::ByTruncatingMiddle:
            ellipsize = PANGO_ELLIPSIZE_MIDDLE;
            break;
        case NSLineBreakMode::ByTruncatingTail:
            ellipsize = PANGO_ELLIPSIZE_END;
            break;
        default:
            break;
    }
    bool singleLineClipped = style.lines == 1 && ellipsize == PANGO_ELLIPSIZE_NONE;
    pango_layout_set_wrap(
        layout, style.lineBreak == NSLineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (!singleLineClipped) {
        pango_layout_set_width(layout, width);
    }
    pango_layout_set_ellipsize(layout, ellipsize);
    if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_height(layout, style.lines > 0 ? -style.lines : pangoUnits(rect.size.height));
    }
    // The height of the lines shown: those that fit the line limit.
    int shownLines = pango_layout_get_line_count(layout);
    if (style.lines > 0) {
        shownLines = std::min(shownLines, style.lines);
    }
    double height = 0;
    double widest = 0;
    int spacing = pango_layout_get_spacing(layout);
    for (int i = 0; i < shownLines; ++i) {
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, i), nullptr, &logical);
        height += logical.height / double(PANGO_SCALE) + (i > 0 ? spacing / double(PANGO_SCALE) : 0);
        widest = std::max(widest, logical.width / double(PANGO_SCALE));
    }
    widest /= squeeze;
    double x = rect.origin.x;
    if (singleLineClipped) {
        if (alignment == NSTextAlignment::Center) {
            x += (rect.size.width - widest) / 2;
        } else if (alignment == NSTextAlignment::Right) {
            x += rect.size.width - widest;
        }
    }
    double y = rect.origin.y;
    if (style.centreVertically) {
        y += (rect.size.height - height) / 2;
    }
    // The phone puts a line's baseline its font's ascender below the line's top. Pango centres the CJK
    // font's own, taller ascent and descent in the line instead, which set the baseline lower and cut the
    // descenders of a label as high as its line: the glyphs are lifted to the phone's baseline.
    UIFontPtr firstFont = paragraph.font ? paragraph.font
                          : style.font   ? style.font
                                         : TextLayout::defaultFont();
    double lift =
        firstFont ? pango_layout_get_baseline(layout) / double(PANGO_SCALE) - firstFont->ascender() : 0;
    // Lines beyond the limit (for modes that do not truncate) stay out.
    cairo_rectangle(cr, rect.origin.x, y, rect.size.width, height + 0.5);
    clip(cr);
    y -= lift;
    cairo_translate(cr, x, y);
    // Laid out under the transform before the narrowing, which then draws glyphs and their places alike
    // (laid out again under it, the glyphs would narrow but keep their distances).
    cairo_scale(cr, 1 / squeeze, 1);
    cairo_move_to(cr, 0, 0);
    if (DrawnRecorder* record = recorderOf(cr); record && record->quiet == 0) {
        CGRect own = CGRectMake((rect.origin.x - x) * squeeze, rect.origin.y - y, rect.size.width * squeeze,
                                rect.size.height);
        recordTextLines(*record, cr, layout, shownLines, own, shown);
    }
    pango_cairo_show_layout(cr, layout);
    painter.unknownGlyphs += pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    restore(cr);
    return widest;
}

double drawPlainText(Painter& painter, const std::string& text, const CGRect& rect, const TextStyle& style) {
    return drawText(painter, NSAttributedString(text), rect, style);
}

// ---- images ----

cairo_surface_t* surfaceOfPixels(const UIImage& image) {
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Plain pointers and no call per pixel: custom views' drawings come at the screen's pixels, and some
    // are redrawn between any two pictures.
    const RGBA* from = image.pixels().data();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (std::uint32_t *out = row, *end = row + width; out != end; ++out, ++from) {
            std::uint32_t a = from->a;
            *out = a == 255
                       ? (a << 24) | (std::uint32_t(from->r) << 16) | (std::uint32_t(from->g) << 8) | from->b
                       : (a << 24) | (((from->r * a + 127) / 255) << 16) |
                             (((from->g * a + 127) / 255) << 8) | ((from->b * a + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Paints the part `from` of the surface (in pixels) over `to` (in points).
void paintPart(cairo_t* cr, cairo_surface_t* surface, const CGRect& from, const CGRect& to) {
    if (from.size.width <= 0 || from.size.height <= 0 || to.size.width <= 0 || to.size.height <= 0) {
        return;
    }
    save(cr);
    cairo_rectangle(cr, to.origin.x, to.origin.y, to.size.width, to.size.height);
    clip(cr);
    cairo_translate(cr, to.origin.x, to.origin.y);
    cairo_scale(cr, to.size.width / from.size.width, to.size.height / from.size.height);
    cairo_set_source_surface(cr, surface, -from.origin.x, -from.origin.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    paint(cr);
    restore(cr);
}

CGRect placeImage(CGSize image, const CGRect& rect, UIViewContentMode mode) {
    double w = rect.size.width;
    double h = rect.size.height;
    double iw = image.width;
    double ih = image.height;
    switch (mode) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw:
            return rect;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            double factor = mode == UIViewContentMode::ScaleAspectFit ? std::min(w / iw, h / ih)
                                                                      : std::max(w / iw, h / ih);
            return CGRectMake(rect.origin.x + (w - iw * factor) / 2, rect.origin.y + (h - ih * factor) / 2,
                              iw * factor, ih * factor);
        }
        default:
            break;
    }
    double x = rect.origin.x + (w - iw) / 2;
    double y = rect.origin.y + (h - ih) / 2;
    switch (mode) {
        case UIViewContentMode::Top:
        case UIViewContentMode::TopLeft:
        case UIViewContentMode::TopRight:
            y = rect.origin.y;
            break;
        case UIViewContentMode::Bottom:
        case UIViewContentMode::BottomLeft:
        case UIViewContentMode::BottomRight:
            y = rect.origin.y + h - ih;
            break;
        default:
            break;
    }
    switch (mode) {
        case UIViewContentMode::Left:
        case UIViewContentMode::TopLeft:
        case UIViewContentMode::BottomLeft:
            x = rect.origin.x;
            break;
        case UIViewContentMode::Right:
        case UIViewContentMode::TopRight:
        case UIViewContentMode::BottomRight:
            x = rect.origin.x + w - iw;
            break;
        default:
            break;
    }
    return CGRectMake(x, y, iw, ih);
}

void addImage(Fingerprint& print, const UIImage& image) {
    UIEdgeInsets caps = image.capInsets();
    for (double v : {image.size().width, image.size().height, image.scale(), caps.top, caps.left, caps.bottom,
                     caps.right}) {
        print.add(v);
    }
    print.add(image.name());
    if (const auto& art = image.art()) {
        print.add("art");
        for (const std::optional<RGBA>& colour : {art->fill, art->border, std::optional<RGBA>(art->color)}) {
            print.add(colour ? static_cast<std::uint64_t>(colour->r) << 24 | colour->g << 16 |
                                   colour->b << 8 | colour->a
                             : std::uint64_t{1} << 32);
        }
        print.add(art->cornerRadius);
        print.add(art->glyphSize);
        print.add(art->glyph);
        print.add(art->text);
        CGPoint centre = art->glyphCentre.value_or(CGPointMake(-1, -1));
        print.add(centre.x);
        print.add(centre.y);
    }
    if (image.hasPixels()) {
        const auto& pixels = image.pixels();
        print.add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(RGBA)))));
    }
}

// Records the box of a picture without pixels, whose own caption is no text of a view.
class RecordedMissingBox {
  public:
    RecordedMissingBox(cairo_t* cr, const UIImage& image, const CGRect& rect) : record_(recorderOf(cr)) {
        if (record_) {
            record_->missing(record_->windowRect(cr, rect), image.name());
            ++record_->quiet;
        }
    }
    ~RecordedMissingBox() {
        if (record_) {
            --record_->quiet;
        }
    }
    RecordedMissingBox(const RecordedMissingBox&) = delete;
    RecordedMissingBox& operator=(const RecordedMissingBox&) = delete;

  private:
    DrawnRecorder* record_;
};

UIColor colourOf(RGBA pixel) {
    return UIColor(pixel.r / 255.0, pixel.g / 255.0, pixel.b / 255.0, pixel.a / 255.0);
}

// The name broken into lines at its spaces, each line as wide as `width` at most in `font`; none when a
// word is wider or the lines are higher than `height`.
std::optional<std::string> linesThatFit(Painter& painter, const std::string& name, const UIFont& font,
                                        double width, double height) {
    PangoLayout* layout = pango_layout_new(painter.text);
    PangoFontDescription* description = fontDescription(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    auto measure = [&](const std::string& text) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        int w = 0;
        pango_layout_get_size(layout, &w, nullptr);
        return w / double(PANGO_SCALE);
    };
    std::string lines;
    std::string line;
    int count = 0;
    bool fits = true;
    for (size_t at = 0; at <= name.size() && fits;) {
        size_t space = std::min(name.find(' ', at), name.size());
        std::string word = name.substr(at, space - at);
        at = space + 1;
        if (word.empty()) {
            continue;
        }
        std::string longer = line.empty() ? word : line + " " + word;
        if (measure(longer) <= width) {
            line = longer;
        } else if (!line.empty() && measure(word) <= width) {
            lines += (count++ > 0 ? "\n" : "") + line;
            line = word;
        } else {
            fits = false;
        }
    }
    g_object_unref(layout);
    if (!line.empty()) {
        lines += (count++ > 0 ? "\n" : "") + line;
    }
    if (!fits || count == 0 || count * font.lineHeight() > height) {
        return std::nullopt;
    }
    return lines;
}

// A picture without pixels or art (an asset not shipped, a download not come yet): a faint box that lets
// what lies under it show, with the picture's name when the name fits in it whole, so that the layout
// stays visible. One as large as the screen draws nothing: it would only veil the page's own ground.
void drawMissingImage(Painter& painter, const UIImage& image, const CGRect& rect) {
    if (rect.size.width >= 320 && rect.size.height >= 480) {
        return;
    }
    RecordedMissingBox recorded(painter.cr, image, rect);
    cairo_t* cr = painter.cr;
    fillRect(cr, rect, UIColor(0.6, 0.6, 0.65, 0.12));
    save(cr);
    cairo_rectangle(cr, rect.origin.x + 0.25, rect.origin.y + 0.25, rect.size.width - 0.5,
                    rect.size.height - 0.5);
    setSource(cr, UIColor(0.6, 0.6, 0.65, 0.4));
    cairo_set_line_width(cr, 0.5);
    stroke(cr);
    restore(cr);
    if (image.name().empty() || rect.size.height < 8) {
        return;
    }
    UIFontPtr font = UIFont::systemFontOfSize(std::clamp(rect.size.height / 4, 6.0, 10.0));
    CGRect inside = CGRectInset(rect, 1, 1);
    TextStyle style{font, UIColor::colorWithWhite(0.45, 0.8), NSTextAlignment::Center, 0,
                    NSLineBreakMode::ByClipping};
    if (Fingerprint* print = fingerprintOf(cr)) {
        addText(*print, cr, NSAttributedString(image.name()), inside, style);
        return;
    }
    if (std::optional<std::string> lines =
            linesThatFit(painter, image.name(), *font, inside.size.width, inside.size.height)) {
        drawPlainText(painter, *lines, inside, style);
    }
}

// One glyph of the icon font, centred on `centre` by its ink; false when the font lacks it.
bool drawIconGlyph(Painter& painter, const ImageArt& art, double size, CGPoint centre) {
    cairo_t* cr = painter.cr;
    pango_cairo_update_context(cr, painter.text);
    PangoLayout* layout = pango_layout_new(painter.text);
    PangoFontDescription* description = pango_font_description_from_string("Material Icons");
    pango_font_description_set_absolute_size(description, pangoUnits(std::min(size, kMostFontPoints)));
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, art.glyph.data(), static_cast<int>(art.glyph.size()));
    // A name the font has no ligature for comes out as its letters.
    bool oneGlyph = pango_layout_get_unknown_glyphs_count(layout) == 0;
    if (PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0); oneGlyph && line) {
        int glyphs = 0;
        for (GSList* run = line->runs; run; run = run->next) {
            glyphs += static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs;
        }
        oneGlyph = glyphs == 1;
    }
    if (oneGlyph) {
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        save(cr);
        cairo_move_to(cr, centre.x - (ink.x + ink.width / 2.0) / PANGO_SCALE,
                      centre.y - (ink.y + ink.height / 2.0) / PANGO_SCALE);
        setSource(cr, colourOf(art.color));
        pango_cairo_show_layout(cr, layout);
        restore(cr);
    }
    g_object_unref(layout);
    return oneGlyph;
}

// The rounded shape of a picture that is not shipped, over `box`.
void drawArtShape(cairo_t* cr, const ImageArt& art, const CGRect& box) {
    if (art.fill) {
        fillRect(cr, box, colourOf(*art.fill), art.cornerRadius);
    }
    if (art.border) {
        roundedRectPath(cr, CGRectInset(box, 0.25, 0.25), art.cornerRadius);
        setSource(cr, colourOf(*art.border));
        cairo_set_line_width(cr, 0.5);
        stroke(cr);
    }
}

// The glyph or text of a picture that is not shipped, centred on `centre` at `factor` times its size:
// a mark keeps its proportions however its picture is stretched. `box` is where the picture lies.
void drawArtMark(Painter& painter, const UIImage& image, const CGRect& box, CGPoint centre, double factor) {
    const ImageArt& art = *image.art();
    double shorter = std::min(image.size().width, image.size().height);
    if (!art.glyph.empty()) {
        if (!drawIconGlyph(painter, art, (art.glyphSize > 0 ? art.glyphSize : shorter) * factor, centre)) {
            ++painter.unknownGlyphs;
            drawMissingImage(painter, image, box);
        }
    } else if (!art.text.empty()) {
        TextStyle style{
            UIFont::boldSystemFontOfSize((art.glyphSize > 0 ? art.glyphSize : shorter * 0.3) * factor),
            std::make_shared<UIColor>(colourOf(art.color)), NSTextAlignment::Center, 1,
            NSLineBreakMode::ByClipping};
        drawPlainText(painter, art.text,
                      CGRectMake(centre.x - box.size.width / 2, centre.y - box.size.height / 2,
                                 box.size.width, box.size.height),
                      style);
    }
}

// Where a point of a stretched picture lands: the caps keep their size, the part between them stretches.
double stretchedPlace(double at, double natural, double low, double high, double from, double length) {
    if (at <= low || natural - low - high <= 0) {
        return from + std::min(at, length);
    }
    if (at >= natural - high) {
        return from + length - (natural - at);
    }
    return from + low + (at - low) * (length - low - high) / (natural - low - high);
}

// In a fingerprint pass, adds an image drawn into `rect` and answers true: nothing is drawn then.
bool fingerprintedImage(cairo_t* cr, const char* kind, const UIImage& image, const CGRect& rect,
                        UIViewContentMode mode) {
    Fingerprint* print = fingerprintOf(cr);
    if (!print) {
        return false;
    }
    print->add(kind);
    addMatrix(*print, cr);
    for (double v : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}) {
        print->add(v);
    }
    print->add(static_cast<std::uint64_t>(mode));
    addImage(*print, image);
    return true;
}

// A picture with art: stretched into `rect` where it has caps, else placed by `mode`, its shape scaled as
// pixels would be and its mark by the smaller of the two scales.
void drawImageArt(Painter& painter, const UIImage& image, const CGRect& rect, UIViewContentMode mode) {
    cairo_t* cr = painter.cr;
    if (fingerprintedImage(cr, "image art", image, rect, mode)) {
        return;
    }
    UIEdgeInsets caps = image.capInsets();
    bool resizable = caps.top > 0 || caps.left > 0 || caps.bottom > 0 || caps.right > 0;
    save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    clip(cr);
    const ImageArt& art = *image.art();
    CGSize natural = image.size();
    CGPoint middle = art.glyphCentre.value_or(CGPointMake(natural.width / 2, natural.height / 2));
    if (resizable) {
        drawArtShape(cr, art, rect);
        CGPoint centre{
            stretchedPlace(middle.x, natural.width, caps.left, caps.right, rect.origin.x, rect.size.width),
            stretchedPlace(middle.y, natural.height, caps.top, caps.bottom, rect.origin.y, rect.size.height)};
        drawArtMark(painter, image, rect, centre, 1);
    } else {
        CGRect to = placeImage(natural, rect, mode);
        double sx = to.size.width / natural.width;
        double sy = to.size.height / natural.height;
        save(cr);
        cairo_translate(cr, to.origin.x, to.origin.y);
        cairo_scale(cr, sx, sy);
        drawArtShape(cr, art, CGRectMake(0, 0, natural.width, natural.height));
        restore(cr);
        drawArtMark(painter, image, to, CGPointMake(to.origin.x + middle.x * sx, to.origin.y + middle.y * sy),
                    std::min(sx, sy));
    }
    restore(cr);
}

void drawImage(Painter& painter, const UIImage& image, const CGRect& rect, UIViewContentMode mode) {
    if (rect.size.width <= 0 || rect.size.height <= 0) {
        return;
    }
    if (!image.hasPixels() || image.isEmpty()) {
        if (image.art() && !image.isEmpty()) {
            drawImageArt(painter, image, rect, mode);
        } else {
            drawMissingImage(painter, image, rect);
        }
        return;
    }
    cairo_t* cr = painter.cr;
    if (fingerprintedImage(cr, "image", image, rect, mode)) {
        return;
    }
    cairo_surface_t* surface = surfaceOfPixels(image);
    double scale = image.scale();
    UIEdgeInsets caps = image.capInsets();
    bool resizable = caps.top > 0 || caps.left > 0 || caps.bottom > 0 || caps.right > 0;
    save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    clip(cr);
    if (DrawnRecorder* record = recorderOf(cr); record && record->grounds(1) && record->opaque(image)) {
        record->fill(record->windowRect(cr, resizable ? rect : placeImage(image.size(), rect, mode)), 1);
    }
    if (resizable) {
        // Nine parts: the corners keep their size, the edges and the middle stretch.
        double iw = image.size().width;
        double ih = image.size().height;
        double xs[] = {0, caps.left, iw - caps.right, iw};
        double ys[] = {0, caps.top, ih - caps.bottom, ih};
        double txs[] = {rect.origin.x, rect.origin.x + caps.left, CGRectGetMaxX(rect) - caps.right,
                        CGRectGetMaxX(rect)};
        double tys[] = {rect.origin.y, rect.origin.y + caps.top, CGRectGetMaxY(rect) - caps.bottom,
                        CGRectGetMaxY(rect)};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                CGRect from =
                    CGRectMake(xs[column] * scale, ys[row] * scale, (xs[column + 1] - xs[column]) * scale,
                               (ys[row + 1] - ys[row]) * scale);
                CGRect to =
                    CGRectMake(txs[column], tys[row], txs[column + 1] - txs[column], tys[row + 1] - tys[row]);
                paintPart(cr, surface, from, to);
            }
        }
    } else {
        CGRect to = placeImage(image.size(), rect, mode);
        paintPart(cr, surface, CGRectMake(0, 0, image.pixelWidth(), image.pixelHeight()), to);
    }
    restore(cr);
    cairo_surface_destroy(surface);
}

// ---- views ----

void drawTree(Painter& painter, const UIView& view);

void drawPlacedView(Painter& painter, const UIView& view, CGPoint origin);

void drawLabel(Painter& painter, const UILabel& label) {
    TextStyle style{label.font(), label.textColor(), label.textAlignment, label.numberOfLines(),
                    label.lineBreakMode};
    if (label.highlighted && label.highlightedTextColor) {
        style.color = label.highlightedTextColor;
    }
    NSAttributedString text = label.attributedText();
    if (label.highlighted && label.highlightedTextColor) {
        text = NSAttributedString(text.string(), {.font = label.font(), .foregroundColor = style.color});
    }
    DrawnRecorder* record = recorderOf(painter.cr);
    if (record) {
        record->label = &label;
    }
    drawText(painter, text, label.textDrawingRect(label.bounds()), style);
    if (record) {
        record->label = nullptr;
    }
}

UIFontPtr orDefault(const UIFontPtr& font, double size) {
    return font ? font : UIFont::systemFontOfSize(size);
}

void drawTextField(Painter& painter, const UITextField& field) {
    cairo_t* cr = painter.cr;
    CGRect bounds = field.bounds();
    if (field.borderStyle == UITextBorderStyle::RoundedRect || field.borderStyle == UITextBorderStyle::Line ||
        field.borderStyle == UITextBorderStyle::Bezel) {
        double radius = field.borderStyle == UITextBorderStyle::RoundedRect ? 5 : 0;
        if (field.borderStyle == UITextBorderStyle::RoundedRect && !field.backgroundColor()) {
            fillRect(cr, bounds, UIColor(1, 1, 1), radius);
        }
        roundedRectPath(cr, CGRectInset(bounds, 0.25, 0.25), radius);
        setSource(cr, field.borderStyle == UITextBorderStyle::RoundedRect ? UIColor(0.8, 0.8, 0.8)
                                                                          : UIColor(0, 0, 0));
        cairo_set_line_width(cr, 0.5);
        stroke(cr);
    }
    double left = field.borderStyle == UITextBorderStyle::None ? 0 : 7;
    double right = left;
    // The side views are no subviews: the field places them at its ends, centred across its height.
    if (field.isLeftViewVisible()) {
        CGSize size = field.leftView->bounds().size;
        drawPlacedView(painter, *field.leftView, {bounds.origin.x, CGRectGetMidY(bounds) - size.height / 2});
        left = std::max(left, size.width);
    }
    if (field.isRightViewVisible()) {
        CGSize size = field.rightView->bounds().size;
        drawPlacedView(painter, *field.rightView,
                       {CGRectGetMaxX(bounds) - size.width, CGRectGetMidY(bounds) - size.height / 2});
        right = std::max(right, size.width);
    }
    double clearWidth = field.isClearButtonVisible() ? 22 : 0;
    CGRect textRect =
        CGRectMake(bounds.origin.x + left, bounds.origin.y,
                   std::max(0.0, bounds.size.width - left - right - clearWidth), bounds.size.height);
    UIFontPtr font = orDefault(field.font, 17);
    TextStyle style{font, field.textColor ? field.textColor : UIColor::blackColor(), field.textAlignment, 1,
                    NSLineBreakMode::ByClipping};
    double width = 0;
    if (!field.text().empty()) {
        std::string shown = field.text();
        if (field.secureTextEntry) {
            shown.clear();
            for (size_t i = 0, n = unicode::utf16Length(field.text()); i < n; ++i) {
                shown += "\u2022";
            }
        }
        width = drawPlainText(painter, shown, textRect, style);
    } else if (field.attributedPlaceholder) {
        drawText(painter, *field.attributedPlaceholder, textRect, style);
    } else if (!field.placeholder.empty()) {
        style.color = std::make_shared<UIColor>(kPlaceholderGrey);
        drawPlainText(painter, field.placeholder, textRect, style);
    }
    if (field.isEditing()) {
        // The caret stands after the text, wherever the alignment put it.
        double shownWidth = std::min(width, textRect.size.width - 2);
        double x = textRect.origin.x + shownWidth;
        if (field.textAlignment == NSTextAlignment::Center) {
            x = CGRectGetMidX(textRect) + shownWidth / 2;
        } else if (field.textAlignment == NSTextAlignment::Right) {
            x = CGRectGetMaxX(textRect) - 2;
        }
        double caretHeight = font->lineHeight();
        fillRect(cr, CGRectMake(x, CGRectGetMidY(textRect) - caretHeight / 2, 2, caretHeight), kPictureTint);
    }
    if (clearWidth > 0) {
        CGPoint centre{CGRectGetMaxX(textRect) + clearWidth / 2, CGRectGetMidY(bounds)};
        cairo_arc(cr, centre.x, centre.y, 7, 0, 2 * M_PI);
        setSource(cr, UIColor(0.7, 0.7, 0.72));
        fill(cr);
        cairo_set_line_width(cr, 1.5);
        setSource(cr, UIColor(1, 1, 1));
        cairo_move_to(cr, centre.x - 3, centre.y - 3);
        cairo_line_to(cr, centre.x + 3, centre.y + 3);
        cairo_move_to(cr, centre.x + 3, centre.y - 3);
        cairo_line_to(cr, centre.x - 3, centre.y + 3);
        stroke(cr);
    }
}

void drawTextView(Painter& painter, const UITextView& view) {
    UIEdgeInsets inset = view.textContainerInset();
    // The text container's own padding, as on the phone.
    constexpr double kLinePadding = 5;
    CGRect bounds = view.bounds();
    double contentHeight = std::max(view.contentSize().height, bounds.size.height + bounds.origin.y);
    CGRect textRect =
        CGRectMake(inset.left + kLinePadding, inset.top,
                   std::max(0.0, bounds.size.width - inset.left - inset.right - 2 * kLinePadding),
                   std::max(0.0, contentHeight - inset.top - inset.bottom));
    TextStyle style{orDefault(view.font(), 12),
                    view.textColor ? view.textColor : UIColor::blackColor(),
                    view.textAlignment,
                    0,
                    NSLineBreakMode::ByWordWrapping,
                    false};
    drawPlainText(painter, view.text(), textRect, style);
    if (view.isEditing()) {
        CGRect caret = view.caretRect();
        fillRect(painter.cr, CGRectMake(caret.origin.x, caret.origin.y, 2, caret.size.height), kPictureTint);
    }
}

void drawProgress(Painter& painter, const UIProgressView& progress) {
    CGRect bounds = progress.bounds();
    if (progress.trackImage) {
        drawImage(painter, *progress.trackImage, bounds, UIViewContentMode::ScaleToFill);
    } else {
        fillRect(painter.cr, bounds,
                 progress.trackTintColor ? *progress.trackTintColor : UIColor(0.72, 0.72, 0.72));
    }
    CGRect done = bounds;
    done.size.width *= progress.progress();
    if (progress.progressImage) {
        drawImage(painter, *progress.progressImage, done, UIViewContentMode::ScaleToFill);
    } else {
        fillRect(painter.cr, done, progress.progressTintColor ? *progress.progressTintColor : kPictureTint);
    }
}

void drawSwitch(Painter& painter, const UISwitch& control) {
    cairo_t* cr = painter.cr;
    CGRect bounds = control.bounds();
    double radius = bounds.size.height / 2;
    if (control.isOn()) {
        fillRect(cr, bounds, control.onTintColor ? *control.onTintColor : UIColor(0.3, 0.85, 0.39), radius);
    } else {
        fillRect(cr, bounds, UIColor(0.9, 0.9, 0.9), radius);
        fillRect(cr, CGRectInset(bounds, 1.5, 1.5), UIColor(1, 1, 1), radius - 1.5);
    }
    double thumb = bounds.size.height - 3;
    double x = control.isOn() ? CGRectGetMaxX(bounds) - 1.5 - thumb : bounds.origin.x + 1.5;
    fillRect(cr, CGRectMake(x, bounds.origin.y + 1.5, thumb, thumb),
             control.thumbTintColor ? *control.thumbTintColor : UIColor(1, 1, 1), thumb / 2);
    roundedRectPath(cr, CGRectMake(x, bounds.origin.y + 1.5, thumb, thumb), thumb / 2);
    setSource(cr, UIColor(0, 0, 0, 0.15));
    cairo_set_line_width(cr, 0.5);
    stroke(cr);
}

void drawSlider(Painter& painter, const UISlider& slider) {
    CGRect bounds = slider.bounds();
    CGRect track = slider.trackRectForBounds(bounds);
    CGRect thumb = slider.thumbRectForBounds(bounds, track, slider.value());
    double split = CGRectGetMidX(thumb);
    fillRect(
        painter.cr, CGRectMake(track.origin.x, track.origin.y, split - track.origin.x, track.size.height),
        slider.minimumTrackTintColor ? *slider.minimumTrackTintColor : kPictureTint, track.size.height / 2);
    fillRect(painter.cr, CGRectMake(split, track.origin.y, CGRectGetMaxX(track) - split, track.size.height),
             slider.maximumTrackTintColor ? *slider.maximumTrackTintColor : UIColor(0.72, 0.72, 0.72),
             track.size.height / 2);
    double side = std::min(thumb.size.width, thumb.size.height);
    CGRect knob = CGRectMake(CGRectGetMidX(thumb) - side / 2, CGRectGetMidY(thumb) - side / 2, side, side);
    fillRect(painter.cr, knob, slider.thumbTintColor ? *slider.thumbTintColor : UIColor(1, 1, 1), side / 2);
    roundedRectPath(painter.cr, knob, side / 2);
    setSource(painter.cr, UIColor(0, 0, 0, 0.2));
    cairo_set_line_width(painter.cr, 0.5);
    stroke(painter.cr);
}

void drawSegments(Painter& painter, const UISegmentedControl& control) {
    cairo_t* cr = painter.cr;
    CGRect bounds = control.bounds();
    size_t count = control.numberOfSegments();
    if (count == 0) {
        return;
    }
    UIColor tint = control.tintColor ? *control.tintColor : kPictureTint;
    UIImagePtr normalBackground = control.backgroundImageForState(UIControlStateNormal);
    // Pictures set for the control replace the tinted look: no fill, no outline, and titles without a
    // colour of their own keep the text colour rather than the tint.
    bool pictured = normalBackground || control.backgroundImageForState(UIControlStateSelected);
    NSTextAttributes normalAttributes = control.titleTextAttributesForState(UIControlStateNormal);
    auto stateOf = [&control](size_t i) {
        return static_cast<long>(i) == control.selectedSegmentIndex() ? UIControlStateSelected
                                                                      : UIControlStateNormal;
    };
    for (size_t i = 0; i < count; ++i) {
        CGRect segment = control.rectForSegmentAtIndex(i);
        unsigned state = stateOf(i);
        bool selected = state == UIControlStateSelected;
        if (pictured) {
            UIImagePtr background = control.backgroundImageForState(state);
            if (!background) {
                background = normalBackground;
            }
            if (background) {
                drawImage(painter, *background, segment, UIViewContentMode::ScaleToFill);
            }
        } else if (selected) {
            fillRect(cr, segment, tint);
        }
        // A state's attributes fall back to the normal ones for what they do not set.
        NSTextAttributes attributes = control.titleTextAttributesForState(state);
        if (!attributes.font) {
            attributes.font = normalAttributes.font;
        }
        if (!attributes.foregroundColor && (pictured || !selected)) {
            attributes.foregroundColor = normalAttributes.foregroundColor;
        }
        UIColor plain = pictured ? UIColor(0, 0, 0) : selected ? UIColor(1, 1, 1) : tint;
        TextStyle style{
            orDefault(attributes.font, 13),
            attributes.foregroundColor ? attributes.foregroundColor : std::make_shared<UIColor>(plain),
            NSTextAlignment::Center, 1, NSLineBreakMode::ByTruncatingTail};
        drawPlainText(painter, control.titleForSegmentAtIndex(i), segment, style);
    }
    if (!pictured) {
        roundedRectPath(cr, CGRectInset(bounds, 0.5, 0.5), 4);
        setSource(cr, tint);
        cairo_set_line_width(cr, 1);
        stroke(cr);
        return;
    }
    // Each divider is centred on the edge between two segments, chosen by the states on its two sides;
    // the one between two normal segments stands for any pair without a picture of its own.
    UIImagePtr normalDivider = control.dividerImage(UIControlStateNormal, UIControlStateNormal);
    for (size_t i = 0; i + 1 < count; ++i) {
        UIImagePtr divider = control.dividerImage(stateOf(i), stateOf(i + 1));
        if (!divider) {
            divider = normalDivider;
        }
        if (!divider) {
            continue;
        }
        double width = divider->size().width;
        double edge = CGRectGetMaxX(control.rectForSegmentAtIndex(i));
        drawImage(painter, *divider, CGRectMake(edge - width / 2, bounds.origin.y, width, bounds.size.height),
                  UIViewContentMode::ScaleToFill);
    }
}

void drawSpinner(Painter& painter, const UIActivityIndicatorView& spinner) {
    if (!spinner.isAnimating() && spinner.hidesWhenStopped()) {
        return;
    }
    cairo_t* cr = painter.cr;
    CGRect bounds = spinner.bounds();
    UIColor color = spinner.color ? *spinner.color
                    : spinner.activityIndicatorViewStyle() == UIActivityIndicatorViewStyle::Gray
                        ? UIColor(0.5, 0.5, 0.5)
                        : UIColor(1, 1, 1);
    double radius = std::min(bounds.size.width, bounds.size.height) / 2;
    CGPoint centre{CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.0, radius / 4.5));
    for (int spoke = 0; spoke < 12; ++spoke) {
        double angle = spoke * M_PI / 6;
        setSource(cr, color, 0.25 + 0.75 * spoke / 11.0);
        cairo_move_to(cr, centre.x + std::cos(angle) * radius * 0.45,
                      centre.y + std::sin(angle) * radius * 0.45);
        cairo_line_to(cr, centre.x + std::cos(angle) * radius * 0.9,
                      centre.y + std::sin(angle) * radius * 0.9);
        stroke(cr);
    }
}

// A custom view of a bar item, drawn where the bar puts it.
void drawPlacedView(Painter& painter, const UIView& view, CGPoint origin) {
    save(painter.cr);
    CGRect frame = view.frame();
    cairo_translate(painter.cr, origin.x - frame.origin.x, origin.y - frame.origin.y);
    drawTree(painter, view);
    restore(painter.cr);
}

// Lays the bar's items out from one side, as the bar shows them; answers the room they took.
double drawBarItems(Painter& painter, const UINavigationBar& bar,
                    const std::vector<UIBarButtonItemPtr>& items, bool fromRight) {
    CGRect bounds = bar.bounds();
    double edge = 8;
    UIColorPtr tint = bar.tintColor ? bar.tintColor : std::make_shared<UIColor>(kPictureTint);
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        double width = 0;
        if (item->customView) {
            CGSize size = item->customView->bounds().size;
            width = size.width;
            double x = fromRight ? bounds.size.width - edge - width : edge;
            drawPlacedView(painter, *item->customView, {x, (bounds.size.height - size.height) / 2});
        } else if (item->image) {
            CGSize size = item->image->size();
            width = std::min(size.width, 44.0);
            double x = fromRight ? bounds.size.width - edge - width : edge;
            drawImage(painter, *item->image,
                      CGRectMake(x, (bounds.size.height - size.height) / 2, width, size.height),
                      UIViewContentMode::ScaleAspectFit);
        } else if (!item->title.empty()) {
            UIFontPtr font = UIFont::systemFontOfSize(17);
            width = sizeWithAttributes(item->title, {.font = font}).width;
            double x = fromRight ? bounds.size.width - edge - width : edge;
            drawPlainText(painter, item->title, CGRectMake(x, 0, width + 2, bounds.size.height),
                          TextStyle{font, tint, NSTextAlignment::Left, 1, NSLineBreakMode::ByClipping});
        } else {
            width = item->width;
        }
        edge += width + 8;
    }
    return edge;
}

// A pushed screen's back button as the bar shows it: the appearance's background image when it has one (its
// left cap keeps the arrow, the rest stretches under the title), else the system chevron; then the title of
// the screen beneath (its back item's, else its own, else "Back"), moved by the appearance's offset, which
// may put it out of sight. Answers the room it took.
double drawBackButton(Painter& painter, const UINavigationBar& bar) {
    const UIBarButtonItemAppearance& appearance = UIBarButtonItemAppearance::shared();
    const UINavigationItem& beneath = *bar.backItem;
    std::string title = beneath.backBarButtonItem && !beneath.backBarButtonItem->title.empty()
                            ? beneath.backBarButtonItem->title
                            : beneath.title;
    if (title.empty()) {
        title = "Back";
    }
    UIFontPtr font = UIFont::systemFontOfSize(17);
    double titleWidth = sizeWithAttributes(title, {.font = font}).width;
    UIColorPtr tint = bar.tintColor ? bar.tintColor : std::make_shared<UIColor>(kPictureTint);
    CGRect bounds = bar.bounds();
    double middle = bounds.size.height / 2;
    constexpr double kEdge = 8;
    UIImagePtr background;
    if (auto found = appearance.backButtonBackgroundImages.find(UIControlStateNormal);
        found != appearance.backButtonBackgroundImages.end()) {
        background = found->second;
    }
    double width = 0;
    double titleX = 0;
    if (background && !background->isEmpty()) {
        CGSize size = background->size();
        double cap = background->capInsets().left;
        width = std::max(size.width, cap + titleWidth + 6);
        drawImage(painter, *background, CGRectMake(kEdge, middle - size.height / 2, width, size.height),
                  UIViewContentMode::ScaleToFill);
        titleX = kEdge + cap;
    } else {
        cairo_t* cr = painter.cr;
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, kEdge + 10, middle - 10.5);
        cairo_line_to(cr, kEdge + 1.5, middle);
        cairo_line_to(cr, kEdge + 10, middle + 10.5);
        setSource(cr, *tint);
        stroke(cr);
        width = 19 + titleWidth;
        titleX = kEdge + 19;
    }
    CGRect titleRect = CGRectMake(titleX + appearance.backButtonTitleOffsetX,
                                  appearance.backButtonTitleOffsetY, titleWidth + 2, bounds.size.height);
    if (CGRectIntersectsRect(titleRect, bounds)) {
        drawPlainText(painter, title, titleRect,
                      TextStyle{font, tint, NSTextAlignment::Left, 1, NSLineBreakMode::ByClipping});
    }
    return kEdge + width + 8;
}

void drawBlurUnder(Painter& painter, const CGRect& rect, double radius, int iterations, const UIColor* tint);

void drawNavigationBar(Painter& painter, const UINavigationBar& bar) {
    cairo_t* cr = painter.cr;
    CGRect bounds = bar.bounds();
    // A bar just below the status bar reaches up behind it, as on the phone: what scrolls under the bar
    // does not show above it.
    CGRect background = bounds;
    if (double top = bar.frame().origin.y; top > 0 && top <= UINavigationController::kStatusBarHeight) {
        background.origin.y -= top;
        background.size.height += top;
    }
    if (bar.backgroundImage) {
        drawImage(painter, *bar.backgroundImage, background, UIViewContentMode::ScaleToFill);
    } else if (bar.barTintColor) {
        fillRect(cr, background, *bar.barTintColor);
    } else if (!bar.backgroundColor()) {
        // The phone blurs what lies under a translucent bar: it shows through as colour, never as text.
        UIColor ground(0.97, 0.97, 0.97, bar.translucent ? 0.94 : 1);
        if (bar.translucent) {
            drawBlurUnder(painter, background, 20, 3, &ground);
        } else {
            fillRect(cr, background, ground);
        }
    }
    if (bar.shadowImage) {
        drawImage(painter, *bar.shadowImage, CGRectMake(0, bounds.size.height, bounds.size.width, 0.5),
                  UIViewContentMode::ScaleToFill);
    } else {
        fillRect(cr, CGRectMake(0, bounds.size.height - 0.5, bounds.size.width, 0.5), UIColor(0, 0, 0, 0.3));
    }
    const UINavigationItemPtr& item = bar.topItem;
    if (!item) {
        return;
    }
    // A pushed screen without items of its own on the left shows the way back.
    double left = item->leftBarButtonItems.empty() && !item->hidesBackButton && bar.backItem
                      ? drawBackButton(painter, bar)
                      : drawBarItems(painter, bar, item->leftBarButtonItems, false);
    double right = drawBarItems(painter, bar, item->rightBarButtonItems, true);
    double side = std::max(left, right);
    if (item->titleView) {
        CGSize size = item->titleView->bounds().size;
        drawPlacedView(painter, *item->titleView,
                       {(bounds.size.width - size.width) / 2, (bounds.size.height - size.height) / 2});
    } else if (!item->title.empty()) {
        const NSTextAttributes& attributes = bar.titleTextAttributes;
        TextStyle style{attributes.font ? attributes.font : UIFont::boldSystemFontOfSize(17),
                        attributes.foregroundColor ? attributes.foregroundColor : UIColor::blackColor(),
                        NSTextAlignment::Center, 1, NSLineBreakMode::ByTruncatingTail};
        drawPlainText(painter, item->title,
                      CGRectMake(side, 0, std::max(0.0, bounds.size.width - 2 * side), bounds.size.height),
                      style);
    }
}

// The player's picture at its current time, placed under the layer's video gravity over black. The
// picture is decoded only when pixels are drawn: a fingerprint takes the item and its time instead.
void drawPlayerArea(Painter& painter, const UIView& view, const AVPlayerLayer& layer) {
    cairo_t* cr = painter.cr;
    CGRect bounds = view.bounds();
    fillRect(cr, bounds, UIColor(0, 0, 0));
    const AVPlayerPtr& player = layer.player();
    if (!player || !player->currentItem() || bounds.size.width <= 0 || bounds.size.height <= 0) {
        return;
    }
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("video");
        print->add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(player->currentItem().get())));
        if (const auto& asset = player->currentItem()->asset()) {
            print->add(asset->URL());
        }
        print->add(CMTimeGetSeconds(player->currentItem()->currentTime()));
        print->add(layer.videoGravity);
        addMatrix(*print, cr);
        return;
    }
    // Pixels per point along each side of the view, however it is turned.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double scaleX = std::hypot(m.xx, m.yx);
    double scaleY = std::hypot(m.xy, m.yy);
    if (scaleX <= 0 || scaleY <= 0) {
        return;
    }
    auto pixels = [](double side) { return static_cast<int>(std::lround(std::clamp(side, 1.0, 16384.0))); };
    auto picture =
        layer.currentPicture(pixels(bounds.size.width * scaleX), pixels(bounds.size.height * scaleY));
    if (!picture) {
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture->pixels.data()), CAIRO_FORMAT_RGB24, picture->width,
        picture->height, picture->width * static_cast<int>(sizeof(std::uint32_t)));
    save(cr);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    clip(cr);
    cairo_translate(cr, CGRectGetMidX(bounds) - picture->width / scaleX / 2,
                    CGRectGetMidY(bounds) - picture->height / scaleY / 2);
    cairo_scale(cr, 1 / scaleX, 1 / scaleY);
    cairo_set_source_surface(cr, surface, 0, 0);
    paint(cr);
    restore(cr);
    cairo_surface_destroy(surface);
}

// ---- blurs ----

// One line of premultiplied pixels (`step` apart) averaged over a box reaching `half` pixels each way, the
// edge pixels standing in for those beyond.
void boxBlurLine(std::uint32_t* pixels, int count, int step, int half, std::vector<std::uint32_t>& line) {
    line.resize(count);
    for (int i = 0; i < count; ++i) {
        line[i] = pixels[static_cast<size_t>(i) * step];
    }
    auto at = [&line, count](int i) { return line[std::clamp(i, 0, count - 1)]; };
    std::uint64_t sums[4] = {0, 0, 0, 0};
    auto add = [&sums](std::uint32_t pixel, int sign) {
        for (int c = 0; c < 4; ++c) {
            sums[c] +=
                static_cast<std::uint64_t>(static_cast<std::int64_t>(sign) * ((pixel >> (8 * c)) & 0xff));
        }
    };
    for (int k = -half; k <= half; ++k) {
        add(at(k), 1);
    }
    const std::uint64_t width = 2 * half + 1;
    for (int i = 0; i < count; ++i) {
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            out |= static_cast<std::uint32_t>((sums[c] + width / 2) / width) << (8 * c);
        }
        pixels[static_cast<size_t>(i) * step] = out;
        add(at(i + half + 1), 1);
        add(at(i - half), -1);
    }
}

// Replaces what the canvas holds under `rect` (in user space, within the clip) by its blur.
void blurCanvasUnder(cairo_t* cr, const CGRect& rect, double radius, int iterations) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    int half = static_cast<int>(std::lround(radius * std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx)) / 2));
    if (half <= 0 || iterations <= 0) {
        return;
    }
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (CGPoint corner : {CGPoint{CGRectGetMinX(rect), CGRectGetMinY(rect)},
                           CGPoint{CGRectGetMaxX(rect), CGRectGetMinY(rect)},
                           CGPoint{CGRectGetMinX(rect), CGRectGetMaxY(rect)},
                           CGPoint{CGRectGetMaxX(rect), CGRectGetMaxY(rect)}}) {
        cairo_user_to_device(cr, &corner.x, &corner.y);
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        left = std::max(left, -offsetX);
        top = std::max(top, -offsetY);
        right = std::min(right, cairo_image_surface_get_width(target) - offsetX);
        bottom = std::min(bottom, cairo_image_surface_get_height(target) - offsetY);
    }
    int x = static_cast<int>(std::floor(left));
    int y = static_cast<int>(std::floor(top));
    int width = static_cast<int>(std::ceil(right)) - x;
    int height = static_cast<int>(std::ceil(bottom)) - y;
    if (width <= 0 || height <= 0) {
        return;
    }
    cairo_surface_t* region = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* copy = cairo_create(region);
    cairo_set_source_surface(copy, target, -x, -y);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_paint(copy);
    cairo_destroy(copy);
    cairo_surface_flush(region);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(region));
    int stride = cairo_image_surface_get_stride(region) / 4;
    std::vector<std::uint32_t> line;
    for (int pass = 0; pass < iterations; ++pass) {
        for (int row = 0; row < height; ++row) {
            boxBlurLine(pixels + static_cast<size_t>(row) * stride, width, 1, half, line);
        }
        for (int column = 0; column < width; ++column) {
            boxBlurLine(pixels + column, height, stride, half, line);
        }
    }
    cairo_surface_mark_dirty(region);
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, region, x, y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(region);
}

// A blur view shows what was drawn under it so far, blurred, with its tint over it.
void drawBlurUnder(Painter& painter, const CGRect& rect, double radius, int iterations, const UIColor* tint) {
    cairo_t* cr = painter.cr;
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("blur");
        addMatrix(*print, cr);
        for (double v : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, radius}) {
            print->add(v);
        }
        print->add(static_cast<std::uint64_t>(iterations));
    } else {
        blurCanvasUnder(cr, rect, radius, iterations);
    }
    if (tint && tint->alpha() > 0) {
        fillRect(cr, rect, *tint);
    }
}

// The system blur styles as the phone draws them: the radius of their blur and the tint over it.
void drawVisualEffect(Painter& painter, const UIVisualEffectView& view) {
    if (!view.effect) {
        return;
    }
    switch (view.effect->style()) {
        case UIBlurEffectStyle::ExtraLight: {
            UIColor tint(0.97, 0.97, 0.97, 0.82);
            drawBlurUnder(painter, view.bounds(), 20, 3, &tint);
            break;
        }
        case UIBlurEffectStyle::Light: {
            UIColor tint(1, 1, 1, 0.3);
            drawBlurUnder(painter, view.bounds(), 30, 3, &tint);
            break;
        }
        case UIBlurEffectStyle::Dark: {
            UIColor tint(0.11, 0.11, 0.11, 0.73);
            drawBlurUnder(painter, view.bounds(), 20, 3, &tint);
            break;
        }
    }
}

// A view painting itself as the picture is taken, clipped to its bounds.
void drawPaintedContent(Painter& painter, const UIView& view, const PicturePaintedContent& content) {
    cairo_t* cr = painter.cr;
    if (Fingerprint* print = fingerprintOf(cr)) {
        print->add("painted");
        addMatrix(*print, cr);
        CGRect bounds = view.bounds();
        for (double v : {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height}) {
            print->add(v);
        }
        print->add(content.pictureFingerprint());
        return;
    }
    save(cr);
    CGRect bounds = view.bounds();
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    clip(cr);
    cairo_translate(cr, bounds.origin.x, bounds.origin.y);
    painter.unknownGlyphs += content.paintPicture(cr);
    restore(cr);
}

// What the view itself shows over its background, from the state it holds.
void drawContent(Painter& painter, const UIView& view) {
    if (const auto& contents = view.layer()->contents) {
        drawImage(painter, *contents, view.bounds(), UIViewContentMode::ScaleToFill);
    }
    if (const auto* painted = dynamic_cast<const PicturePaintedContent*>(&view)) {
        drawPaintedContent(painter, view, *painted);
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        drawLabel(painter, *label);
    } else if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        if (UIImagePtr image = imageView->displayedImage()) {
            drawImage(painter, *image, imageView->bounds(), imageView->contentMode);
        }
    } else if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        // The title and image are the button's label and image view, drawn as its subviews.
        if (UIImagePtr background = button->currentBackgroundImage()) {
            drawImage(painter, *background, button->backgroundRectForBounds(button->bounds()),
                      UIViewContentMode::ScaleToFill);
        }
    } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        drawTextField(painter, *field);
    } else if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        drawTextView(painter, *textView);
    } else if (const auto* progress = dynamic_cast<const UIProgressView*>(&view)) {
        drawProgress(painter, *progress);
    } else if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
        drawSwitch(painter, *toggle);
    } else if (const auto* slider = dynamic_cast<const UISlider*>(&view)) {
        drawSlider(painter, *slider);
    } else if (const auto* segments = dynamic_cast<const UISegmentedControl*>(&view)) {
        drawSegments(painter, *segments);
    } else if (const auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
        drawSpinner(painter, *spinner);
    } else if (const auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
        drawNavigationBar(painter, *bar);
    } else if (const auto* blur = dynamic_cast<const FXBlurView*>(&view)) {
        drawBlurUnder(painter, blur->bounds(), blur->blurRadius, blur->iterations, blur->tintColor.get());
    } else if (const auto* effect = dynamic_cast<const UIVisualEffectView*>(&view)) {
        drawVisualEffect(painter, *effect);
    } else if (const auto* playerLayer = dynamic_cast<const AVPlayerLayer*>(view.layer().get())) {
        drawPlayerArea(painter, view, *playerLayer);
    }
}

// A screen presented over the whole window hides what lies beneath it there (the phone takes the
// presenting screens' views out of the window meanwhile; here they stay in it).
size_t firstSubviewShown(const UIView& view) {
    if (!dynamic_cast<const UIWindow*>(&view)) {
        return 0;
    }
    const auto& subviews = view.subviews();
    for (size_t i = subviews.size(); i-- > 0;) {
        auto controller = subviews[i]->owningViewController();
        if (controller && controller->presentingViewController() && !subviews[i]->isHidden() &&
            controller->modalPresentationStyle == UIModalPresentationStyle::FullScreen) {
            return i;
        }
    }
    return 0;
}

// How the record names a view: its class, then what the picture check needs to know of it: "/screen" for a
// view controller's own view ("/over=ID" naming the view of the outermost container of the screen that
// presented it), "/scrolled" for
// a scroll view moved away from its top, "/first" for the first responder, "/wider=N" for a view N points
// wider than its superview (one that neither clips nor scrolls it) and flush with one of its sides: it was
// laid out for a wider superview, and what that superview centres stands off its centre.
std::string recordedName(DrawnRecorder& record, const UIView& view) {
    std::string name = view.className();
    if (auto controller = view.owningViewController()) {
        name += "/screen";
        // What it was presented over is the presenter with the containers around it (its stack's bar).
        auto presenter = controller->presentingViewController();
        while (presenter && presenter->parentViewController()) {
            presenter = presenter->parentViewController();
        }
        if (presenter && presenter->isViewLoaded()) {
            name += "/over=" + std::to_string(record.idOf(presenter->view().get()));
        }
    }
    if (const auto* scroll = dynamic_cast<const UIScrollView*>(&view);
        scroll && scroll->contentOffset().y > -scroll->contentInset().top + 0.5) {
        name += "/scrolled";
    }
    if (view.isFirstResponder()) {
        name += "/first";
    }
    if (auto parent = view.superview();
        parent && !parent->clipsToBounds() && !dynamic_cast<const UIScrollView*>(parent.get())) {
        CGRect frame = view.frame();
        CGRect inside = parent->bounds();
        double wider = frame.size.width - inside.size.width;
        bool flush = std::abs(CGRectGetMinX(frame) - CGRectGetMinX(inside)) < 0.5 ||
                     std::abs(CGRectGetMaxX(frame) - CGRectGetMaxX(inside)) < 0.5;
        if (wider > 10 && flush) {
            char text[32];
            std::snprintf(text, sizeof text, "/wider=%.0f", wider);
            name += text;
        }
    }
    return name;
}

// Draws the view in its superview's coordinates: the context's origin is the superview's bounds origin.
void drawTree(Painter& painter, const UIView& view) {
    // The view's alpha is its layer's opacity.
    double opacity = view.layer()->opacity;
    // The phone neither draws nor hit-tests views this faint.
    if (view.isHidden() || opacity < 0.01) {
        return;
    }
    cairo_t* cr = painter.cr;
    DrawnRecorder* record = recorderOf(cr);
    RecordedPart recorded(cr, &view, record ? recordedName(*record, view) : std::string());
    CGRect bounds = view.bounds();
    CGRect frame = view.frame();
    CGAffineTransform t = view.transform();
    save(cr);
    cairo_translate(cr, CGRectGetMidX(frame), CGRectGetMidY(frame));
    cairo_matrix_t matrix{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr, &matrix);
    cairo_translate(cr, -bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    bool grouped = opacity < 1;
    double outerOpacity = recorded.record() ? recorded.record()->opacity : 1;
    if (grouped) {
        cairo_push_group(cr);
        if (recorded.record()) {
            recorded.record()->opacity *= opacity;
        }
    }
    if (record && view.owningViewController()) {
        record->screen(record->windowRect(cr, bounds));
    }
    const CALayer& layer = *view.layer();
    double radius = layer.cornerRadius;
    if (layer.masksToBounds) {
        // The compositor cuts a square-cornered layer along whole pixels, keeping those whose centres lie
        // inside it: a view a fraction of a pixel high (a table's 0.1-point header) shows nothing of what
        // it holds, not a faint row of it. Rounded corners stay smooth.
        roundedRectPath(cr, bounds, radius);
        cairo_antialias_t smooth = cairo_get_antialias(cr);
        if (radius <= 0) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        }
        clip(cr);
        cairo_set_antialias(cr, smooth);
    }
    if (const UIColorPtr& background = view.backgroundColor()) {
        fillRect(cr, bounds, *background, radius);
    }
    drawContent(painter, view);
    const auto& subviews = view.subviews();
    for (size_t i = firstSubviewShown(view); i < subviews.size(); ++i) {
        drawTree(painter, *subviews[i]);
    }
    if (layer.borderWidth > 0 && layer.borderColor) {
        double width = layer.borderWidth;
        roundedRectPath(cr, CGRectInset(bounds, width / 2, width / 2), std::max(0.0, radius - width / 2));
        setSource(cr, *layer.borderColor);
        cairo_set_line_width(cr, width);
        stroke(cr);
    }
    if (grouped) {
        paintGroup(cr, opacity);
        if (recorded.record()) {
            recorded.record()->opacity = outerOpacity;
        }
    }
    restore(cr);
}

// ---- alerts ----

struct AlertButton {
    std::string title;
    UIAlertActionStyle style = UIAlertActionStyle::Default;
};

std::vector<AlertButton> alertButtons(const VisibleAlert& alert) {
    std::vector<AlertButton> buttons;
    if (const auto* controller = dynamic_cast<const UIAlertController*>(&alert)) {
        for (const auto& action : controller->actions()) {
            buttons.push_back({action->title(), action->style()});
        }
    } else {
        for (const auto& title : alert.alertButtonTitles()) {
            buttons.push_back({title});
        }
    }
    return buttons;
}

UIColor buttonColor(const AlertButton& button) {
    return button.style == UIAlertActionStyle::Destructive ? UIColor(1, 0.23, 0.19) : kPictureTint;
}

void drawAlertBox(Painter& painter, const VisibleAlert& alert, CGSize screen) {
    cairo_t* cr = painter.cr;
    std::vector<AlertButton> buttons = alertButtons(alert);
    constexpr double kWidth = 270;
    constexpr double kButtonHeight = 44;
    UIFontPtr titleFont = UIFont::boldSystemFontOfSize(17);
    UIFontPtr messageFont = UIFont::systemFontOfSize(13);
    double textWidth = kWidth - 32;
    double titleHeight =
        alert.alertTitle().empty()
            ? 0
            : boundingRectWithSize(alert.alertTitle(), {textWidth, HUGE_VAL}, {.font = titleFont})
                  .size.height;
    double messageHeight =
        alert.alertMessage().empty()
            ? 0
            : boundingRectWithSize(alert.alertMessage(), {textWidth, HUGE_VAL}, {.font = messageFont})
                  .size.height;
    bool sideBySide = buttons.size() == 2;
    double buttonsHeight = buttons.empty() ? 0 : kButtonHeight * (sideBySide ? 1 : buttons.size());
    double textHeight = 20 + titleHeight + (messageHeight > 0 ? 4 + messageHeight : 0) + 20;
    double height = textHeight + buttonsHeight;
    CGRect box = CGRectMake((screen.width - kWidth) / 2, (screen.height - height) / 2, kWidth, height);
    fillRect(cr, box, UIColor(0.97, 0.97, 0.97), 13);
    TextStyle titleStyle{titleFont, UIColor::blackColor(),           NSTextAlignment::Center,
                         0,         NSLineBreakMode::ByWordWrapping, false};
    drawPlainText(painter, alert.alertTitle(),
                  CGRectMake(box.origin.x + 16, box.origin.y + 20, textWidth, titleHeight + 1), titleStyle);
    TextStyle messageStyle = titleStyle;
    messageStyle.font = messageFont;
    drawPlainText(
        painter, alert.alertMessage(),
        CGRectMake(box.origin.x + 16, box.origin.y + 24 + titleHeight, textWidth, messageHeight + 1),
        messageStyle);
    double y = box.origin.y + textHeight;
    for (size_t i = 0; i < buttons.size(); ++i) {
        CGRect rect = sideBySide ? CGRectMake(box.origin.x + i * kWidth / 2, y, kWidth / 2, kButtonHeight)
                                 : CGRectMake(box.origin.x, y + i * kButtonHeight, kWidth, kButtonHeight);
        fillRect(cr, CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, 0.5), UIColor(0, 0, 0, 0.2));
        if (sideBySide && i == 1) {
            fillRect(cr, CGRectMake(rect.origin.x, rect.origin.y, 0.5, rect.size.height),
                     UIColor(0, 0, 0, 0.2));
        }
        const AlertButton& button = buttons[i];
        TextStyle style{button.style == UIAlertActionStyle::Cancel ? UIFont::boldSystemFontOfSize(17)
                                                                   : UIFont::systemFontOfSize(17),
                        std::make_shared<UIColor>(buttonColor(button)), NSTextAlignment::Center, 1,
                        NSLineBreakMode::ByTruncatingMiddle};
        drawPlainText(painter, button.title, rect, style);
    }
}

void drawActionSheet(Painter& painter, const VisibleAlert& alert, CGSize screen) {
    cairo_t* cr = painter.cr;
    std::vector<AlertButton> buttons = alertButtons(alert);
    std::vector<AlertButton> listed;
    std::optional<AlertButton> cancel;
    for (const auto& button : buttons) {
        if (button.style == UIAlertActionStyle::Cancel) {
            cancel = button;
        } else {
            listed.push_back(button);
        }
    }
    constexpr double kRow = 57;
    constexpr double kMargin = 10;
    double width = screen.width - 2 * kMargin;
    bool hasHeading = !alert.alertTitle().empty() || !alert.alertMessage().empty();
    double heading = hasHeading ? 60 : 0;
    double listHeight = heading + kRow * listed.size();
    double y = screen.height - kMargin - (cancel ? kRow + 8 : 0) - listHeight;
    CGRect list = CGRectMake(kMargin, y, width, listHeight);
    if (listHeight > 0) {
        fillRect(cr, list, UIColor(0.97, 0.97, 0.97), 13);
    }
    if (hasHeading) {
        TextStyle titleStyle{UIFont::boldSystemFontOfSize(13), UIColor::colorWithWhite(0.45, 1),
                             NSTextAlignment::Center, 1, NSLineBreakMode::ByTruncatingTail};
        drawPlainText(painter, alert.alertTitle(), CGRectMake(kMargin + 16, y + 10, width - 32, 20),
                      titleStyle);
        titleStyle.font = UIFont::systemFontOfSize(13);
        drawPlainText(painter, alert.alertMessage(), CGRectMake(kMargin + 16, y + 30, width - 32, 20),
                      titleStyle);
    }
    for (size_t i = 0; i < listed.size(); ++i) {
        CGRect row = CGRectMake(kMargin, y + heading + i * kRow, width, kRow);
        if (i > 0 || hasHeading) {
            fillRect(cr, CGRectMake(row.origin.x, row.origin.y, width, 0.5), UIColor(0, 0, 0, 0.2));
        }
        drawPlainText(
            painter, listed[i].title, row,
            TextStyle{UIFont::systemFontOfSize(20), std::make_shared<UIColor>(buttonColor(listed[i])),
                      NSTextAlignment::Center, 1, NSLineBreakMode::ByTruncatingMiddle});
    }
    if (cancel) {
        CGRect row = CGRectMake(kMargin, screen.height - kMargin - kRow, width, kRow);
        fillRect(cr, row, UIColor(1, 1, 1), 13);
        drawPlainText(painter, cancel->title, row,
                      TextStyle{UIFont::boldSystemFontOfSize(20), std::make_shared<UIColor>(kPictureTint),
                                NSTextAlignment::Center, 1, NSLineBreakMode::ByTruncatingMiddle});
    }
}

// Alert views are views of their own; alert controllers show through the registry alone.
void drawAlerts(Painter& painter, CGSize screen) {
    for (const auto& alert : AlertRegistry::visibleAlerts()) {
        if (!alert || !alert->isAlertVisible()) {
            continue;
        }
        const auto* view = dynamic_cast<const UIView*>(alert.get());
        RecordedPart recorded(painter.cr, alert.get(), view ? view->className() : "UIAlertController");
        fillRect(painter.cr, CGRectMake(0, 0, screen.width, screen.height), UIColor(0, 0, 0, 0.4));
        const auto* controller = dynamic_cast<const UIAlertController*>(alert.get());
        if (controller && controller->preferredStyle() == UIAlertControllerStyle::ActionSheet) {
            drawActionSheet(painter, *alert, screen);
        } else {
            drawAlertBox(painter, *alert, screen);
        }
    }
}

// ---- canvas ----

struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoContext* text;
    Canvas(CGSize size, double scale) {
        int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
        int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        text = pango_cairo_create_context(cr);
    }
    ~Canvas() {
        g_object_unref(text);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    std::shared_ptr<UIImage> image(CGSize size, double scale) {
        cairo_surface_flush(surface);
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        auto picture = UIImage::bitmap(size, scale);
        if (picture->pixelWidth() != width || picture->pixelHeight() != height) {
            picture = UIImage::bitmap(CGSizeMake(width / scale, height / scale), scale);
        }
        auto& pixels = picture->pixels();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                std::uint32_t argb = row[x];
                std::uint8_t a = argb >> 24;
                auto channel = [a](std::uint32_t v) {
                    return static_cast<std::uint8_t>(
                        a == 0 ? 0 : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
                };
                pixels[static_cast<size_t>(y) * width + x] = {
                    channel((argb >> 16) & 0xff), channel((argb >> 8) & 0xff), channel(argb & 0xff), a};
            }
        }
        return picture;
    }
};

void requireMainThread() {
    if (!RunLoop::main().isCurrentThread()) {
        throw std::logic_error("views are drawn on the main thread");
    }
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PALVUE_DRAWING_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PALVUE_DRAWING_LEAK_CHECKED)
// Fontconfig keeps the font lists pango loaded until the process ends, by design; they are no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

cairo_surface_t* newPictureSurfaceOfImage(const UIImage& image) {
    if (!image.hasPixels() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return nullptr;
    }
    return surfaceOfPixels(image);
}

PangoContext* newPictureTextContext() {
    PangoContext* text = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // As a picture's canvas sets them: no hinting, which would move glyphs off the places measured.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(text, options);
    cairo_font_options_destroy(options);
    return text;
}

ViewPicture drawViewHierarchy(const UIView& view, double scale) {
    requireMainThread();
    CGSize size = view.bounds().size;
    Canvas canvas(size, scale);
    Painter painter{canvas.cr, canvas.text};
    // The view is drawn at its bounds, whatever its frame in a superview.
    cairo_translate(canvas.cr, -view.frame().origin.x, -view.frame().origin.y);
    drawTree(painter, view);
    return {canvas.image(size, scale), painter.unknownGlyphs};
}

namespace {

// The phone's status bar over the top of the key window, as the application sets it (the phone leaves it
// out in landscape): a fixed time, so that pictures of the same screen stay alike, and the battery.
void drawStatusBar(Painter& painter, const UIWindow& window) {
    const UIApplication& application = UIApplication::sharedApplication();
    CGSize size = window.bounds().size;
    if (application.statusBarHidden || !window.isKeyWindow() || size.width > size.height) {
        return;
    }
    constexpr double kHeight = 20;
    UIColorPtr ink = application.statusBarStyle == UIStatusBarStyle::LightContent ? UIColor::whiteColor()
                                                                                  : UIColor::blackColor();
    drawPlainText(painter, "12:00", CGRectMake(0, 0, size.width, kHeight),
                  TextStyle{UIFont::boldSystemFontOfSize(12), ink, NSTextAlignment::Center, 1,
                            NSLineBreakMode::ByClipping});
    cairo_t* cr = painter.cr;
    CGRect battery = CGRectMake(size.width - 32, 6, 22, 9);
    roundedRectPath(cr, CGRectInset(battery, 0.5, 0.5), 2);
    setSource(cr, *ink);
    cairo_set_line_width(cr, 1);
    stroke(cr);
    fillRect(cr, CGRectInset(battery, 2, 2), *ink, 1);
    fillRect(cr, CGRectMake(CGRectGetMaxX(battery) + 1, 9, 1.5, 3), *ink);
}

// What the status bar and the keyboard draw is recorded as their own.
const char kStatusBarKey = 0;
const char kKeyboardKey = 0;

// The return key's title for what the first responder asks of it.
std::string returnKeyTitle(UIReturnKeyType type) {
    switch (type) {
        case UIReturnKeyType::Search:
            return "搜索";
        case UIReturnKeyType::Send:
            return "发送";
        case UIReturnKeyType::Done:
            return "完成";
        case UIReturnKeyType::Go:
            return "前往";
        case UIReturnKeyType::Next:
            return "下一项";
        default:
            return "换行";
    }
}

// The phone's keyboard over the bottom of the screen while a text input is the first responder: a grey
// panel of white keys (digits for the number pads, else the letters), as the input's keyboard type and
// return key ask. It lies above the windows, where the screen's layout left room for it.
void drawKeyboard(Painter& painter, const UIWindow& window) {
    const UIKeyboard& keyboard = UIKeyboard::shared();
    if (!keyboard.isVisible() || !window.isKeyWindow()) {
        return;
    }
    auto type = UIKeyboardType::Default;
    auto returnKey = UIReturnKeyType::Default;
    auto responder = UIView::currentFirstResponder();
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) {
        type = field->keyboardType;
        returnKey = field->returnKeyType;
    } else if (auto text = std::dynamic_pointer_cast<UITextView>(responder)) {
        type = text->keyboardType;
        returnKey = text->returnKeyType;
    }
    cairo_t* cr = painter.cr;
    CGRect area = keyboard.frame();
    area.origin.x -= window.frame().origin.x;
    area.origin.y -= window.frame().origin.y;
    fillRect(cr, area, UIColor(209 / 255.0, 213 / 255.0, 219 / 255.0, 1));
    const UIColor white(1, 1, 1, 1);
    const UIColor dark(171 / 255.0, 179 / 255.0, 190 / 255.0, 1);
    const UIColor shadow(136 / 255.0, 138 / 255.0, 142 / 255.0, 1);
    auto key = [&](const CGRect& rect, const std::string& title, const UIColor& ground, const UIColorPtr& ink,
                   double size) {
        fillRect(cr, CGRectOffset(rect, 0, 1), shadow, 5);
        fillRect(cr, rect, ground, 5);
        if (!title.empty()) {
            drawPlainText(painter, title, rect,
                          TextStyle{UIFont::systemFontOfSize(size), ink, NSTextAlignment::Center, 1,
                                    NSLineBreakMode::ByClipping});
        }
    };
    UIColorPtr black = UIColor::blackColor();
    // The shift arrow and the delete key's tag with its cross, outlined in the key's ink.
    auto shiftMark = [&](const CGRect& rect) {
        double x = CGRectGetMidX(rect);
        double y = CGRectGetMidY(rect);
        cairo_move_to(cr, x, y - 8);
        cairo_line_to(cr, x + 8, y);
        cairo_line_to(cr, x + 4, y);
        cairo_line_to(cr, x + 4, y + 7);
        cairo_line_to(cr, x - 4, y + 7);
        cairo_line_to(cr, x - 4, y);
        cairo_line_to(cr, x - 8, y);
        cairo_close_path(cr);
        setSource(cr, *black);
        cairo_set_line_width(cr, 1.2);
        stroke(cr);
    };
    auto deleteMark = [&](const CGRect& rect) {
        double x = CGRectGetMidX(rect);
        double y = CGRectGetMidY(rect);
        cairo_move_to(cr, x - 10, y);
        cairo_line_to(cr, x - 4, y - 6);
        cairo_line_to(cr, x + 10, y - 6);
        cairo_line_to(cr, x + 10, y + 6);
        cairo_line_to(cr, x - 4, y + 6);
        cairo_close_path(cr);
        cairo_move_to(cr, x - 1, y - 3);
        cairo_line_to(cr, x + 5, y + 3);
        cairo_move_to(cr, x + 5, y - 3);
        cairo_line_to(cr, x - 1, y + 3);
        setSource(cr, *black);
        cairo_set_line_width(cr, 1.2);
        stroke(cr);
    };
    double top = area.origin.y + 6;
    double rowHeight = (area.size.height - 8) / 4;
    double keyHeight = rowHeight - 10;
    bool numberPad = type == UIKeyboardType::NumberPad || type == UIKeyboardType::PhonePad ||
                     type == UIKeyboardType::DecimalPad;
    if (numberPad) {
        const char* digits[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"", "0", ""}};
        double width = area.size.width / 3;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                bool blank = row == 3 && column != 1;
                CGRect rect = CGRectMake(area.origin.x + column * width + 3, top + row * rowHeight, width - 6,
                                         keyHeight);
                key(rect, digits[row][column], blank ? dark : white, black, 24);
                if (row == 3 && column == 2) {
                    deleteMark(rect);
                }
            }
        }
        return;
    }
    double unit = area.size.width / 10;
    auto letters = [&](const std::string& row, double left, double y) {
        for (size_t i = 0; i < row.size(); ++i) {
            key(CGRectMake(left + i * unit + 3, y, unit - 6, keyHeight), std::string(1, row[i]), white, black,
                22);
        }
    };
    letters("qwertyuiop", area.origin.x, top);
    letters("asdfghjkl", area.origin.x + unit / 2, top + rowHeight);
    double third = top + 2 * rowHeight;
    CGRect shift = CGRectMake(area.origin.x + 3, third, unit * 1.3, keyHeight);
    key(shift, "", dark, black, 18);
    shiftMark(shift);
    letters("zxcvbnm", area.origin.x + unit * 1.5, third);
    CGRect erase = CGRectMake(CGRectGetMaxX(area) - 3 - unit * 1.3, third, unit * 1.3, keyHeight);
    key(erase, "", dark, black, 18);
    deleteMark(erase);
    double fourth = top + 3 * rowHeight;
    double side = unit * 1.25;
    double returnWidth = unit * 2.5;
    key(CGRectMake(area.origin.x + 3, fourth, side - 6, keyHeight), "123", dark, black, 16);
    key(CGRectMake(area.origin.x + side + 3, fourth, side - 6, keyHeight), "中", dark, black, 16);
    double spaceLeft = area.origin.x + 2 * side + 3;
    double returnLeft = CGRectGetMaxX(area) - returnWidth + 3;
    key(CGRectMake(spaceLeft, fourth, returnLeft - 6 - spaceLeft, keyHeight), "空格", white, black, 16);
    bool blueReturn = returnKey != UIReturnKeyType::Default;
    key(CGRectMake(returnLeft, fourth, returnWidth - 6, keyHeight), returnKeyTitle(returnKey),
        blueReturn ? UIColor(0, 122 / 255.0, 1, 1) : dark, blueReturn ? UIColor::whiteColor() : black, 16);
}

// The window pictured, then the windows shown above it, in screen coordinates, then the alerts on screen.
void paintWindow(Painter& painter, const UIWindow& window, double scale) {
    cairo_t* cr = painter.cr;
    // What a window does not cover shows the phone's black.
    cairo_set_source_rgb(cr, 0, 0, 0);
    paint(cr);
    std::vector<const UIWindow*> shown{&window};
    for (const auto& other : UIWindow::windows()) {
        if (other.get() != &window && !other->isHidden() && other->windowLevel > window.windowLevel) {
            shown.push_back(other.get());
        }
    }
    std::stable_sort(shown.begin() + 1, shown.end(),
                     [](const UIWindow* a, const UIWindow* b) { return a->windowLevel < b->windowLevel; });
    cairo_translate(cr, -window.frame().origin.x, -window.frame().origin.y);
    if (DrawnRecorder* record = recorderOf(cr); record && UIViewController::transitionsUnderWay() > 0) {
        RecordedPart recorded(cr, &window, window.className());
        record->transition(record->windowRect(cr, window.bounds()));
    }
    for (const UIWindow* each : shown) {
        drawTree(painter, *each);
    }
    cairo_identity_matrix(cr);
    cairo_scale(cr, scale, scale);
    {
        RecordedPart recorded(cr, &kStatusBarKey, "status bar");
        drawStatusBar(painter, window);
    }
    {
        RecordedPart recorded(cr, &kKeyboardKey, "keyboard");
        drawKeyboard(painter, window);
    }
    drawAlerts(painter, window.bounds().size);
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    size_t start = out.size();
    out.append(type, 4);
    out += data;
    auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// RGBA PNG bytes of rows that `row` fills (width x 4 bytes each); quick compression, as pictures are many.
std::string encodePng(int width, int height, const std::function<void(int, unsigned char*)>& row) {
    size_t stride = static_cast<size_t>(width) * 4 + 1;
    std::string raw(stride * height, '\0');
    for (int y = 0; y < height; ++y) {
        row(y, reinterpret_cast<unsigned char*>(raw.data() + stride * y + 1));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", "");
    return png;
}

}  // namespace

ViewPicture drawWindow(const UIWindow& window, double scale) {
    requireMainThread();
    CGSize size = window.bounds().size;
    Canvas canvas(size, scale);
    Painter painter{canvas.cr, canvas.text};
    paintWindow(painter, window, scale);
    return {canvas.image(size, scale), painter.unknownGlyphs};
}

std::uint64_t windowFingerprint(const UIWindow& window, double scale) {
    requireMainThread();
    Fingerprint print;
    CGSize size = window.bounds().size;
    for (double v : {size.width, size.height, scale}) {
        print.add(v);
    }
    // Nothing is filled: one pixel is canvas enough.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_user_data(cr, &kFingerprintKey, &print, nullptr);
    Painter painter{cr};
    paintWindow(painter, window, scale);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return print.value();
}

RawWindowPicture drawWindowRaw(const UIWindow& window, double scale) {
    return drawWindowRecorded(window, false, scale);
}

RawWindowPicture drawWindowRecorded(const UIWindow& window, bool record, double scale) {
    requireMainThread();
    Canvas canvas(window.bounds().size, scale);
    Painter painter{canvas.cr, canvas.text};
    DrawnRecorder recorder(scale);
    if (record) {
        cairo_set_user_data(canvas.cr, &kRecorderKey, &recorder, nullptr);
    }
    paintWindow(painter, window, scale);
    cairo_surface_flush(canvas.surface);
    RawWindowPicture picture;
    picture.drawn = recorder.lines();
    picture.width = cairo_image_surface_get_width(canvas.surface);
    picture.height = cairo_image_surface_get_height(canvas.surface);
    picture.unknownGlyphs = painter.unknownGlyphs;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface);
    int stride = cairo_image_surface_get_stride(canvas.surface);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                    data + static_cast<size_t>(y) * stride, static_cast<size_t>(picture.width) * 4);
    }
    return picture;
}

std::string pngRepresentation(const RawWindowPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
        return {};
    }
    // Plain pointers and no call per pixel: every step that changes the screen writes a whole window.
    return encodePng(picture.width, picture.height, [&picture](int y, unsigned char* out) {
        const std::uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (const std::uint32_t* end = row + picture.width; row != end; ++row, out += 4) {
            std::uint32_t argb = *row;
            std::uint32_t a = argb >> 24;
            std::uint32_t r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
            if (a != 255) {
                // Premultiplied channels back to straight ones.
                r = a == 0 ? 0 : (r * 255 + a / 2) / a;
                g = a == 0 ? 0 : (g * 255 + a / 2) / a;
                b = a == 0 ? 0 : (b * 255 + a / 2) / a;
                r = r > 255 ? 255 : r;
                g = g > 255 ? 255 : g;
                b = b > 255 ? 255 : b;
            }
            out[0] = static_cast<unsigned char>(r);
            out[1] = static_cast<unsigned char>(g);
            out[2] = static_cast<unsigned char>(b);
            out[3] = static_cast<unsigned char>(a);
        }
    });
}

std::string pngRepresentation(const UIImage& image) {
    if (!image.hasPixels() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return {};
    }
    return encodePng(image.pixelWidth(), image.pixelHeight(), [&image](int y, unsigned char* out) {
        std::memcpy(out, image.pixels().data() + static_cast<size_t>(y) * image.pixelWidth(),
                    static_cast<size_t>(image.pixelWidth()) * 4);
    });
}
