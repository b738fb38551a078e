// palvue-check-pictures [--pixels] FOLDER: reads the pictures a palvue run listed in FOLDER/steps.tsv and
// checks that each is a PNG of the window's size at its scale, as listed, and not of one colour, and, from
// the record of what was drawn beside it (NAME.drawn.tsv), that a person could read it: no text of one view
// drawn over the still visible text of another, no label's text cut short where the app did not ask for it
// to be, no box of a missing picture over another view's text, no text covered by a bar, a keyboard or a
// pop-up that its screen did not put there, no text showing through a toast's or a banner's box, no text
// of a screen running under the status bar where no bar grounds it, no status bar whose time does not stand
// out from what lies under it, no centred text of a view laid out wider than what holds it, no screen that
// lets an unrelated one show through where it draws no ground, and no picture taken while a screen was
// still coming or going. Quiet when all hold; else prints what is wrong and exits 1, or 2 when the list is
// missing or empty. --pixels checks the pixels alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>

namespace {

// Glyph extents of neighbouring texts touch: an overlap up to this many points each way is none.
constexpr double kTolerance = 1.0;
// A fill at least this opaque hides what is under it: what shows through keeps a tenth of its contrast or
// less, as under a translucent bar. Under a fifth (a box of 0.8) a text still reads, over another's.
constexpr double kHidingAlpha = 0.9;
// A box this opaque that carries a text of its own (a toast, a banner) is meant to be read on its own: a text
// of another view showing through it is one over the other.
constexpr double kBoxAlpha = 0.6;
// The app's banners lay their colour over the page at 0.8 by design, as the phone draws them: what shows
// through one keeps a fifth of its contrast, under the banner's own text. Such a box counts as reading alone.
constexpr double kBannerAlpha = 0.8;
// The status bar's band at the top of the window, in points.
constexpr double kStatusBarHeight = 20;
// The least contrast (of the lighter to the darker colour's luminance, each plus 0.05) at which a person
// reads the status bar's time against what lies under it.
constexpr double kStatusBarContrast = 2.5;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

Rect intersection(const Rect& a, const Rect& b) {
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

bool overlapsMuch(const Rect& overlap) {
    return overlap.w > kTolerance && overlap.h > kTolerance;
}

bool contains(const Rect& outer, const Rect& inner) {
    constexpr double kSlack = 0.01;
    return outer.x <= inner.x + kSlack && outer.y <= inner.y + kSlack &&
           outer.x + outer.w >= inner.x + inner.w - kSlack && outer.y + outer.h >= inner.y + inner.h - kSlack;
}

std::string show(const Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f,%.1f %.1fx%.1f)", r.x, r.y, r.w, r.h);
    return text;
}

// A view of a mark's chain: "ID:CLASS" and the flags after the class ("/screen", "/over=ID", "/scrolled",
// "/first").
struct View {
    std::string id;
    std::string className;
    bool screen = false;
    bool scrolled = false;
    bool first = false;
    // The view of the screen that presented this one, when it is a presented screen's.
    std::string over;
    // How many points wider than its superview it was laid out, flush with one of its sides (0: not).
    double wider = 0;
};

View parseView(const std::string& element) {
    View view;
    size_t colon = element.find(':');
    view.id = element.substr(0, colon);
    std::string rest = colon == std::string::npos ? std::string() : element.substr(colon + 1);
    size_t slash = rest.find('/');
    view.className = rest.substr(0, slash);
    while (slash != std::string::npos) {
        size_t next = rest.find('/', slash + 1);
        std::string flag =
            rest.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        view.screen |= flag == "screen";
        view.scrolled |= flag == "scrolled";
        view.first |= flag == "first";
        if (flag.rfind("over=", 0) == 0) {
            view.over = flag.substr(5);
        }
        if (flag.rfind("wider=", 0) == 0) {
            view.wider = std::atof(flag.c_str() + 6);
        }
        slash = next;
    }
    return view;
}

// One mark of the record, as ViewDrawing writes it.
struct Mark {
    std::string kind;
    Rect rect;
    // The views from the window down to the one that drew it.
    std::vector<View> views;
    std::string cut, textKind, mode, lines, chosen, text;
    double alpha = 1;

    const std::string& view() const { return views.back().id; }
    const std::string& className() const { return views.back().className; }
    // The view of the innermost screen it belongs to, or "" when it is of none (the status bar, an alert).
    std::string screen() const {
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            if (it->screen) {
                return it->id;
            }
        }
        return {};
    }
    bool within(const std::string& className) const {
        return std::any_of(views.begin(), views.end(),
                           [&](const View& v) { return v.className == className; });
    }
    bool inView(const std::string& id) const {
        return std::any_of(views.begin(), views.end(), [&](const View& v) { return v.id == id; });
    }
    bool ofStatusBar() const { return views.front().className == "status bar"; }
    // The view of its chain laid out wider than its superview, or none.
    const View* widerView() const {
        for (const auto& each : views) {
            if (each.wider > 0) {
                return &each;
            }
        }
        return nullptr;
    }
    // Of content the user moved away from its place (under a bar, say), or of the field being edited.
    bool scrolled() const {
        return std::any_of(views.begin(), views.end(), [](const View& v) { return v.scrolled; });
    }
    bool editing() const {
        return std::any_of(views.begin(), views.end(), [](const View& v) { return v.first; });
    }
    std::string path() const {
        std::string joined;
        for (const auto& each : views) {
            joined += (joined.empty() ? "" : ">") + each.className;
        }
        return joined;
    }
    std::string describe() const {
        return "\"" + text + "\" of " + className() + " " + show(rect) + " [" + path() + "]";
    }
};

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

// The record's marks; false when it is missing or a line is not one.
bool readRecord(const std::string& path, std::vector<Mark>& marks, std::string& problem) {
    std::ifstream in(path);
    if (!in) {
        problem = "has no record of what was drawn (" + path + ")";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = split(line, '\t');
        Mark mark;
        size_t wanted = 0;
        if (!fields.empty()) {
            mark.kind = fields[0];
            wanted = mark.kind == "text"                                  ? 12
                     : mark.kind == "missing" || mark.kind == "fill"      ? 7
                     : mark.kind == "screen" || mark.kind == "transition" ? 6
                                                                          : 0;
        }
        if (wanted == 0 || fields.size() != wanted) {
            problem = "has a bad line in its record: " + line;
            return false;
        }
        try {
            mark.rect = {std::stod(fields[1]), std::stod(fields[2]), std::stod(fields[3]),
                         std::stod(fields[4])};
        } catch (const std::exception&) {
            problem = "has a bad rectangle in its record: " + line;
            return false;
        }
        for (const auto& element : split(fields[5], '>')) {
            mark.views.push_back(parseView(element));
        }
        if (mark.views.empty()) {
            problem = "has a mark of no view in its record: " + line;
            return false;
        }
        if (mark.kind == "text") {
            mark.cut = fields[6];
            mark.textKind = fields[7];
            mark.mode = fields[8];
            mark.lines = fields[9];
            mark.chosen = fields[10];
            mark.text = fields[11];
        } else if (mark.kind == "missing") {
            mark.text = fields[6];
        } else if (mark.kind == "fill") {
            try {
                mark.alpha = std::stod(fields[6]);
            } catch (const std::exception&) {
                problem = "has a bad opacity in its record: " + line;
                return false;
            }
        }
        marks.push_back(std::move(mark));
    }
    return true;
}

// Whether an opaque fill drawn after mark `lower` and before mark `upper` hides all of `area`.
bool hiddenBetween(const std::vector<Mark>& marks, size_t lower, size_t upper, const Rect& area) {
    for (size_t k = lower + 1; k < upper; ++k) {
        if (marks[k].kind == "fill" && marks[k].alpha >= kHidingAlpha && contains(marks[k].rect, area)) {
            return true;
        }
    }
    return false;
}

// Whether a fill drawn after mark `lower` and before mark `upper`, at least `alpha` opaque and within the
// view `inside` (any view when empty), lies over all of `area`.
bool filledBetween(const std::vector<Mark>& marks, size_t lower, size_t upper, const Rect& area, double alpha,
                   const std::string& inside) {
    for (size_t k = lower + 1; k < upper; ++k) {
        if (marks[k].kind == "fill" && marks[k].alpha >= alpha && contains(marks[k].rect, area) &&
            (inside.empty() || marks[k].inView(inside))) {
            return true;
        }
    }
    return false;
}

// Whether `fill` hides part of `text` where a person would call it a fault: a bar of a container around the
// text's screen (a navigation, tab or tool bar) or the status bar laid over content that has not been
// scrolled there. Pop-ups the user opened (a share sheet, an alert) and toasts cover the page on purpose,
// and screens laid over others (a pushed or presented page) cover them as they should. The keyboard covers
// the lower part of the page whose field is edited, as on the phone: only one that serves no field, or one
// over the edited field itself, hides what the user needs.
bool coversByFault(const Mark& fill, const Mark& text, bool someoneEdits) {
    std::string own = text.screen();
    if (own.empty()) {
        return false;
    }
    if (fill.className() == "keyboard") {
        return !someoneEdits || text.editing();
    }
    if (text.scrolled()) {
        return false;
    }
    if (fill.className() == "status bar") {
        return true;
    }
    bool bar = fill.within("UINavigationBar") || fill.within("UITabBar") || fill.within("UIToolbar");
    std::string container = fill.screen();
    return bar && !container.empty() && container != own && text.inView(container);
}

// A label's cut is the app's own when it asked for a truncating mode itself, or set a limit of lines in the
// (default) truncating tail mode; any other cut loses text that the screen was meant to show.
bool cutIsChosen(const Mark& text) {
    bool truncating = text.mode.rfind("truncating-", 0) == 0;
    bool modeChosen = text.chosen.rfind("mode", 0) == 0;
    bool linesChosen = text.chosen.find("lines") != std::string::npos;
    return truncating && (modeChosen || (linesChosen && text.lines != "0"));
}

// Whether the view `id` draws a text of its own, itself or within, after the mark `from` (a toast's box,
// then its label).
bool carriesText(const std::vector<Mark>& marks, size_t from, const std::string& id) {
    for (size_t k = from + 1; k < marks.size(); ++k) {
        if (marks[k].kind == "text" && marks[k].inView(id)) {
            return true;
        }
    }
    return false;
}

// What a person would find wrong in the picture, from its record; `width` is the window's.
std::vector<std::string> faultsOf(const std::vector<Mark>& marks, double width) {
    std::vector<std::string> faults;
    std::set<std::pair<std::string, std::string>> reported;
    if (!marks.empty() && marks.front().kind == "transition") {
        faults.push_back("was taken while a screen was still coming or going");
    }
    bool someoneEdits = std::any_of(marks.begin(), marks.end(), [](const Mark& m) { return m.editing(); });
    bool statusBarShown =
        std::any_of(marks.begin(), marks.end(), [](const Mark& m) { return m.ofStatusBar(); });
    Rect statusBand{0, 0, width, kStatusBarHeight};
    for (size_t index = 0; index < marks.size(); ++index) {
        const Mark& text = marks[index];
        if (text.kind != "text" || text.ofStatusBar() || text.screen().empty()) {
            continue;
        }
        // A screen's text in the status bar's band runs into the time and the battery where nothing grounds
        // the band over it, scrolled there or not; where only the band is grounded (a strip under the status
        // bar, not a bar reaching below it), the text stands half hidden under the status bar.
        Rect band = intersection(text.rect, statusBand);
        if (statusBarShown && overlapsMuch(band)) {
            bool grounded = hiddenBetween(marks, index, marks.size(), band);
            Rect below{text.rect.x, kStatusBarHeight, text.rect.w,
                       text.rect.y + text.rect.h - kStatusBarHeight};
            bool halfHidden =
                grounded && overlapsMuch(below) && !hiddenBetween(marks, index, marks.size(), below);
            if ((!grounded || halfHidden) && reported.insert({"status bar", text.view()}).second) {
                faults.push_back(
                    "the text " + text.describe() + " runs under the status bar at " + show(band) +
                    (grounded ? ", half hidden by the ground under it" : ", where no bar grounds it"));
            }
        }
        // A view laid out wider than its superview: the text it centres stands to one side of what holds
        // it.
        if (const View* wide = text.widerView(); wide && text.chosen.find("centred") != std::string::npos &&
                                                 reported.insert({"wider", wide->id}).second) {
            faults.push_back("the text " + text.describe() + " belongs to " + wide->className +
                             ", laid out " + std::to_string(std::lround(wide->wider)) +
                             " points wider than the view that holds it: it stands off that view's centre");
        }
    }
    for (size_t upper = 0; upper < marks.size(); ++upper) {
        const Mark& top = marks[upper];
        if (top.kind == "fill" && top.alpha >= kBoxAlpha && top.alpha < kBannerAlpha &&
            carriesText(marks, upper, top.view())) {
            // A toast or a banner of its own text, not opaque enough to hide the texts under it.
            for (size_t lower = 0; lower < upper; ++lower) {
                const Mark& under = marks[lower];
                if (under.kind != "text" || under.inView(top.view())) {
                    continue;
                }
                // Hidden under the box, or over it (the box's own opaque button).
                Rect overlap = intersection(top.rect, under.rect);
                if (!overlapsMuch(overlap) || hiddenBetween(marks, lower, marks.size(), overlap) ||
                    !reported.insert({top.view(), under.view()}).second) {
                    continue;
                }
                faults.push_back("the text " + under.describe() + " shows through the box of " +
                                 top.className() + " " + show(top.rect) + " [" + top.path() + "] at " +
                                 show(overlap) + ", which carries a text of its own");
            }
            continue;
        }
        if (top.kind == "fill") {
            for (size_t lower = 0; lower < upper; ++lower) {
                const Mark& under = marks[lower];
                if (under.kind != "text") {
                    continue;
                }
                Rect overlap = intersection(top.rect, under.rect);
                if (!overlapsMuch(overlap) || !coversByFault(top, under, someoneEdits) ||
                    hiddenBetween(marks, lower, upper, overlap) ||
                    !reported.insert({top.view(), under.view()}).second) {
                    continue;
                }
                faults.push_back("the text " + under.describe() + " lies under the fill of " +
                                 top.className() + " " + show(top.rect) + " [" + top.path() + "] at " +
                                 show(overlap));
            }
            continue;
        }
        if (top.kind == "screen") {
            // A screen over another that is neither its container nor the one it was presented over must
            // ground what it covers: else the screen below shows through it.
            const std::string& over = top.views.back().over;
            for (size_t lower = 0; lower < upper; ++lower) {
                const Mark& under = marks[lower];
                if (under.kind != "text" || under.screen().empty() || top.inView(under.screen()) ||
                    (!over.empty() && under.inView(over))) {
                    continue;
                }
                Rect overlap = intersection(top.rect, under.rect);
                if (!overlapsMuch(overlap) || hiddenBetween(marks, lower, upper, overlap) ||
                    filledBetween(marks, upper - 1, marks.size(), overlap, kHidingAlpha, top.view()) ||
                    !reported.insert({top.view(), under.view()}).second) {
                    continue;
                }
                faults.push_back("the screen " + top.className() + " " + show(top.rect) + " [" + top.path() +
                                 "] draws no ground over the text " + under.describe() +
                                 " of another screen");
            }
            continue;
        }
        if (top.kind == "transition") {
            continue;
        }
        if (top.kind == "text" && top.textKind == "label" && top.cut != "-" && !cutIsChosen(top) &&
            !hiddenBetween(marks, upper, marks.size(), top.rect) &&
            reported.insert({"cut", top.view()}).second) {
            faults.push_back("the label's text " + top.describe() + " is cut (" + top.cut + ") in mode " +
                             top.mode + " with " + top.lines + " lines, which the app did not ask for");
        }
        for (size_t lower = 0; lower < upper; ++lower) {
            const Mark& under = marks[lower];
            if (under.kind != "text" || under.view() == top.view()) {
                continue;
            }
            Rect overlap = intersection(top.rect, under.rect);
            // A missing picture's box over a text is a fault however faint it is drawn: the picture it stands
            // for would lie over that text.
            if (!overlapsMuch(overlap) || hiddenBetween(marks, lower, upper, overlap) ||
                !reported.insert({top.view(), under.view()}).second) {
                continue;
            }
            if (top.kind == "text") {
                faults.push_back("the text " + top.describe() + " is drawn over the text " +
                                 under.describe() + " at " + show(overlap));
            } else {
                faults.push_back("the box of the missing picture \"" + top.text + "\" of " + top.className() +
                                 " " + show(top.rect) + " covers the text " + under.describe() + " at " +
                                 show(overlap));
            }
        }
    }
    return faults;
}

// What is wrong with one picture's pixels, or "" when nothing is.
std::string problemOf(const std::string& path, long width, long height) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::string problem;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        problem = "not a readable PNG";
    } else if (cairo_image_surface_get_width(surface) != width ||
               cairo_image_surface_get_height(surface) != height) {
        problem = "is " + std::to_string(cairo_image_surface_get_width(surface)) + "x" +
                  std::to_string(cairo_image_surface_get_height(surface)) + " pixels, the window " +
                  std::to_string(width) + "x" + std::to_string(height);
    } else {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        auto pixel = [&](long x, long y) {
            return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        };
        std::uint32_t first = pixel(0, 0);
        bool oneColour = true;
        for (long y = 0; y < height && oneColour; ++y) {
            for (long x = 0; x < width; ++x) {
                if (pixel(x, y) != first) {
                    oneColour = false;
                    break;
                }
            }
        }
        if (oneColour) {
            problem = "is all one colour";
        }
    }
    cairo_surface_destroy(surface);
    return problem;
}

// The relative luminance of a pixel of cairo's premultiplied ARGB (the pictures are opaque).
double luminance(std::uint32_t pixel) {
    auto channel = [](std::uint32_t value) {
        double c = static_cast<double>(value & 0xff) / 255;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(pixel >> 16) + 0.7152 * channel(pixel >> 8) + 0.0722 * channel(pixel);
}

// The status bar's texts (the time) that a person cannot read against what lies under them: the lightest
// and the darkest pixel of each stand too close.
std::vector<std::string> statusBarFaults(const std::string& path, const std::vector<Mark>& marks,
                                         double scale) {
    std::vector<std::string> faults;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        long width = cairo_image_surface_get_width(surface);
        long height = cairo_image_surface_get_height(surface);
        for (const auto& mark : marks) {
            if (mark.kind != "text" || !mark.ofStatusBar()) {
                continue;
            }
            long x0 = std::max(0L, std::lround(mark.rect.x * scale));
            long y0 = std::max(0L, std::lround(mark.rect.y * scale));
            long x1 = std::min(width, std::lround((mark.rect.x + mark.rect.w) * scale));
            long y1 = std::min(height, std::lround((mark.rect.y + mark.rect.h) * scale));
            double darkest = 1;
            double lightest = 0;
            for (long y = y0; y < y1; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (long x = x0; x < x1; ++x) {
                    double l = luminance(row[x]);
                    darkest = std::min(darkest, l);
                    lightest = std::max(lightest, l);
                }
            }
            double contrast = (lightest + 0.05) / (darkest + 0.05);
            if (x1 > x0 && y1 > y0 && contrast < kStatusBarContrast) {
                char ratio[16];
                std::snprintf(ratio, sizeof ratio, "%.2f", contrast);
                faults.push_back("the status bar's \"" + mark.text + "\" " + show(mark.rect) +
                                 " stands out from what lies under it by a contrast of " + ratio + " only");
            }
        }
    }
    cairo_surface_destroy(surface);
    return faults;
}

}  // namespace

int main(int argc, char** argv) {
    // --pixels: pictures that no palvue drew (a screenshot of a page) have no record to read.
    bool pixelsOnly = argc == 3 && std::string(argv[1]) == "--pixels";
    if (argc != 2 && !pixelsOnly) {
        std::cerr << "usage: palvue-check-pictures [--pixels] FOLDER\n";
        return 2;
    }
    std::string folder = argv[argc - 1];
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string script = folder.substr(folder.find_last_of('/') + 1);
    std::ifstream steps(folder + "/steps.tsv");
    std::string line;
    int pictures = 0;
    int wrong = 0;
    while (std::getline(steps, line)) {
        std::istringstream fields(line);
        std::string file;
        std::string number;
        double width = 0;
        double height = 0;
        double scale = 0;
        std::string command;
        std::getline(fields, file, '\t');
        std::getline(fields, number, '\t');
        fields >> width >> height >> scale;
        fields.ignore(1);
        std::getline(fields, command);
        ++pictures;
        bool png = file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;
        if (!png || file.find('/') != std::string::npos || width <= 0 || height <= 0 || scale <= 0) {
            std::cerr << "check-pictures: a bad line in steps.tsv: " << line << "\n";
            ++wrong;
            continue;
        }
        std::string where = script + " line " + number + " (" + command + "), " + file;
        std::vector<std::string> problems;
        if (std::string problem =
                problemOf(folder + "/" + file, std::lround(width * scale), std::lround(height * scale));
            !problem.empty()) {
            problems.push_back(problem);
        }
        std::vector<Mark> marks;
        std::string problem;
        std::string record = folder + "/" + file.substr(0, file.size() - 4) + ".drawn.tsv";
        if (!pixelsOnly && readRecord(record, marks, problem)) {
            for (auto& fault : faultsOf(marks, width)) {
                problems.push_back(std::move(fault));
            }
            for (auto& fault : statusBarFaults(folder + "/" + file, marks, scale)) {
                problems.push_back(std::move(fault));
            }
        } else if (!pixelsOnly) {
            problems.push_back(problem);
        }
        for (const auto& each : problems) {
            std::cerr << "check-pictures: " << where << ": " << each << "\n";
        }
        wrong += problems.empty() ? 0 : 1;
    }
    if (pictures == 0) {
        std::cerr << "check-pictures: no pictures listed in " << folder << "/steps.tsv\n";
        return 2;
    }
    return wrong ? 1 : 0;
}
