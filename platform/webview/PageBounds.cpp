#include "platform/webview/PageBounds.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include <gumbo.h>

#include "platform/webview/HTMLText.h"

namespace {

bool oneOf(std::string_view name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [name](const char* each) { return sameCaseless(name, each); });
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements the parser opens again, inside every element that follows, when they were closed by the end
// of one they were in rather than by their own end tag.
bool isFormatting(std::string_view name) {
    return oneOf(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong",
                        "tt", "u"});
}

// Start tags before which the parser does not open those formatting elements again.
bool keepsFormattingClosed(std::string_view name) {
    return oneOf(
        name, {"address", "article", "aside",    "blockquote", "center",    "details", "dialog",   "dir",
               "div",     "dl",      "fieldset", "figcaption", "figure",    "footer",  "header",   "hgroup",
               "main",    "menu",    "nav",      "ol",         "p",         "section", "summary",  "ul",
               "h1",      "h2",      "h3",       "h4",         "h5",        "h6",      "pre",      "listing",
               "form",    "li",      "dd",       "dt",         "plaintext", "table",   "hr",       "textarea",
               "html",    "body",    "head",     "frameset",   "caption",   "col",     "colgroup", "tbody",
               "td",      "tfoot",   "th",       "thead",      "tr",        "frame",   "base",     "basefont",
               "bgsound", "link",    "meta",     "noframes",   "script",    "style",   "template", "title"});
}

// Elements whose formatting elements stay inside them.
bool endsFormatting(std::string_view name) {
    return oneOf(name, {"applet", "caption", "marquee", "object", "td", "th", "template"});
}

// Just past the end of the comment that opens at `start` ("<!--"), as the tokenizer ends it ("-->",
// "--!>", or at once by "<!-->" and "<!--->"); npos when the page ends first.
size_t commentEnd(std::string_view html, size_t start) {
    size_t body = start + 4;
    if (html.substr(body, 1) == ">") {
        return body + 1;
    }
    if (html.substr(body, 2) == "->") {
        return body + 2;
    }
    for (size_t end = html.find("--", body); end != std::string_view::npos; end = html.find("--", end + 1)) {
        if (html.substr(end + 2, 1) == ">") {
            return end + 3;
        }
        if (html.substr(end + 2, 2) == "!>") {
            return end + 4;
        }
    }
    return std::string_view::npos;
}

// Where in `text` the run after its first `most` runs starts (npos when it holds no more), litehtml's
// runs: each white-space character, each Chinese character, each word between them; `runs` counts them
// up to there.
size_t runsEnd(std::string_view text, size_t most, size_t& runs) {
    runs = 0;
    bool inWord = false;
    for (size_t at = 0; at < text.size();) {
        auto c = static_cast<unsigned char>(text[at]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        length = std::min(length, text.size() - at);
        bool space = isHTMLSpace(static_cast<char>(c));
        bool chinese = false;
        if (length == 3) {
            unsigned point = ((c & 0x0fu) << 12) | ((static_cast<unsigned char>(text[at + 1]) & 0x3fu) << 6) |
                             (static_cast<unsigned char>(text[at + 2]) & 0x3fu);
            chinese = point >= 0x4e00 && point <= 0x9fcc;
        }
        if (space || chinese || !inWord) {
            if (runs == most) {
                return at;
            }
            ++runs;
        }
        inWord = !space && !chinese;
        at += length;
    }
    return std::string_view::npos;
}

// Elements that never hold others.
bool isVoid(std::string_view name) {
    return oneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                        "source", "track", "wbr", "keygen", "frame"});
}

// Elements a following one of their kind (or of these) ends without a closing tag.
bool endsAtSibling(std::string_view name) {
    return oneOf(name, {"p", "li", "dt", "dd", "option", "tr", "td", "th"});
}

// Start tags that end an open paragraph, and every element opened inside it.
bool endsParagraph(std::string_view name) {
    return oneOf(name,
                 {"address", "article", "aside",     "blockquote", "center", "details", "dialog",  "dir",
                  "div",     "dl",      "fieldset",  "figcaption", "figure", "footer",  "header",  "hgroup",
                  "main",    "menu",    "nav",       "ol",         "p",      "search",  "section", "summary",
                  "ul",      "h1",      "h2",        "h3",         "h4",     "h5",      "h6",      "pre",
                  "listing", "form",    "plaintext", "hr",         "xmp",    "li",      "dd",      "dt"});
}

// Elements below which the parser looks for no paragraph to end.
bool boundsParagraphs(std::string_view name) {
    return oneOf(
        name, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "button"});
}

// Inside these the parser nests every tag as written: none is void, ends at a sibling or holds raw text.
bool opensForeignContent(std::string_view name) {
    return oneOf(name, {"svg", "math"});
}

struct Attribute {
    std::string_view name;
    // Where the value lies in the page; empty for an attribute without one.
    size_t valueAt = 0;
    size_t valueLength = 0;
};

// The attributes of the tag whose name ends at `at`, read as the parser reads them (quoted values may
// hold '>'), and where the tag ends: its '>', or npos when the page ends first. `selfClosing` says
// whether a '/' of its own (not one of a value) ends it.
size_t readAttributes(std::string_view html, size_t at, std::vector<Attribute>& attributes,
                      bool& selfClosing) {
    attributes.clear();
    while (true) {
        selfClosing = false;
        while (at < html.size() && (isHTMLSpace(html[at]) || html[at] == '/')) {
            selfClosing = html[at] == '/';
            ++at;
        }
        if (at >= html.size()) {
            return std::string_view::npos;
        }
        if (html[at] == '>') {
            return at;
        }
        size_t nameAt = at++;
        while (at < html.size() && !isHTMLSpace(html[at]) && html[at] != '/' && html[at] != '>' &&
               html[at] != '=') {
            ++at;
        }
        Attribute attribute{html.substr(nameAt, at - nameAt)};
        while (at < html.size() && isHTMLSpace(html[at])) {
            ++at;
        }
        if (at < html.size() && html[at] == '=') {
            ++at;
            while (at < html.size() && isHTMLSpace(html[at])) {
                ++at;
            }
            if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
                size_t end = html.find(html[at], at + 1);
                if (end == std::string_view::npos) {
                    return end;
                }
                attribute.valueAt = at + 1;
                attribute.valueLength = end - at - 1;
                at = end + 1;
            } else {
                attribute.valueAt = at;
                while (at < html.size() && !isHTMLSpace(html[at]) && html[at] != '>') {
                    ++at;
                }
                attribute.valueLength = at - attribute.valueAt;
            }
        }
        attributes.push_back(attribute);
    }
}

// A span's value as the parser reads it (leading digits), up to just past `most`.
long spanOf(std::string_view value, long most) {
    size_t at = 0;
    while (at < value.size() && isHTMLSpace(value[at])) {
        ++at;
    }
    at += at < value.size() && value[at] == '+' ? 1 : 0;
    long span = 0;
    for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])) && span <= most; ++at) {
        span = span * 10 + (value[at] - '0');
    }
    return span;
}

// The cells of the grids of the page's tables as far as the page has come.
class TableCells {
  public:
    void open() { tables_.push_back({}); }
    void close() {
        if (!tables_.empty()) {
            closed_ += tables_.back().cells();
            tables_.pop_back();
        }
    }
    void row() {
        if (!tables_.empty()) {
            ++tables_.back().rows;
            tables_.back().width = 0;
        }
    }
    void cell(long span) {
        if (!tables_.empty()) {
            Table& table = tables_.back();
            table.rows = std::max<size_t>(table.rows, 1);
            table.width += static_cast<size_t>(std::max(1L, span));
            table.widest = std::max(table.widest, table.width);
        }
    }
    size_t total() const {
        size_t all = closed_;
        for (const Table& table : tables_) {
            all += table.cells();
        }
        return all;
    }

  private:
    struct Table {
        size_t rows = 0;
        size_t width = 0;
        size_t widest = 0;
        size_t cells() const { return rows * widest; }
    };
    std::vector<Table> tables_;
    size_t closed_ = 0;
};

// Text between tags, with a space put into every word that grows past the longest kept whole (between
// the bytes of two characters).
void appendText(std::string& out, std::string_view text) {
    size_t word = 0;
    for (char c : text) {
        if (isHTMLSpace(c)) {
            word = 0;
        } else if (word >= PageBounds::kMostWordBytes && (static_cast<unsigned char>(c) & 0xc0) != 0x80) {
            out.push_back(' ');
            word = 0;
        }
        word += isHTMLSpace(c) ? 0 : 1;
        out.push_back(c);
    }
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = lowerASCII(c);
    }
    return out;
}

// A style sheet as litehtml reads it: without its comments, each from "/*" to the next "*/" or the
// sheet's end, strings or not, and those that taking one out makes of a '/' before it and a '*' after.
// litehtml takes them out one at a time, moving the rest of the sheet each time, a cost that grows with
// the square of their number: taken out here, they cost it nothing.
std::string withoutComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t at = 0; at < css.size();) {
        size_t start = css.find("/*", at);
        out.append(css.substr(at, std::min(start, css.size()) - at));
        if (start == std::string_view::npos) {
            break;
        }
        at = std::min(css.find("*/", start + 2), css.size() - 2) + 2;
        while (!out.empty() && out.back() == '/' && at < css.size() && css[at] == '*') {
            out.pop_back();
            at = std::min(css.find("*/", at + 1), css.size() - 2) + 2;
        }
    }
    return out;
}

// Where the escape or string of a style sheet that starts at `at` ends (its last byte, or the sheet's
// end), npos when none starts there: what lies inside them is neither bracket, block nor selector.
size_t skippedEnd(std::string_view css, size_t at) {
    char c = css[at];
    if (c == '\\') {
        return at + 1;
    }
    if (c == '"' || c == '\'') {
        return std::min(css.find(c, at + 1), css.size());
    }
    return std::string_view::npos;
}

// The numbers of the selector of a rule that its matching costs: the combinators that search (each of
// the page's ancestors or of an element's earlier siblings) and what its last compound names.
struct SelectorParts {
    int descendants = 0;
    int siblings = 0;
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    // Attributes whose values it compares ("[href^=http]"): litehtml searches all of each value.
    std::vector<std::string> values;
};

// Each selector of a selector list, outside brackets and strings.
std::vector<SelectorParts> selectorsOf(std::string_view prelude) {
    std::vector<SelectorParts> all(1);
    int depth = 0;
    bool compound = false;
    bool space = false;
    bool afterCombinator = false;
    // What the compound being read names: 't' a tag, '#' an id, '.' a class, 0 nothing.
    char naming = 0;
    std::string name;
    auto named = [&] {
        SelectorParts& last = all.back();
        if (naming == 't') {
            last.tag = lowered(name);
        } else if (naming == '#') {
            last.id = name;
        } else if (naming == '.') {
            last.classes.push_back(name);
        }
        naming = 0;
        name.clear();
    };
    auto newCompound = [&all, &named] {
        named();
        all.back().tag.clear();
        all.back().id.clear();
        all.back().classes.clear();
        all.back().values.clear();
    };
    for (size_t at = 0; at < prelude.size(); ++at) {
        char c = prelude[at];
        if (size_t end = skippedEnd(prelude, at); end != std::string_view::npos) {
            at = end;
            continue;
        }
        if (c == '[' && depth == 0) {
            size_t from = std::min(prelude.find_first_not_of(" \t\n\r\f", at + 1), prelude.size());
            size_t end = std::min(prelude.find_first_of(" \t\n\r\f=~|^$*]", from), prelude.size());
            size_t condition = std::min(prelude.find_first_not_of(" \t\n\r\f", end), prelude.size());
            if (end > from && condition < prelude.size() && prelude[condition] != ']') {
                all.back().values.push_back(lowered(prelude.substr(from, end - from)));
            }
        }
        if (c == '(' || c == '[') {
            named();
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        }
        if (depth > 0 || c == ')' || c == ']') {
            continue;
        }
        if (c == ',') {
            named();
            all.emplace_back();
            compound = space = afterCombinator = false;
        } else if (isHTMLSpace(c)) {
            named();
            space = compound && !afterCombinator;
        } else if (c == '>' || c == '+' || c == '~') {
            newCompound();
            all.back().siblings += c == '~' ? 1 : 0;
            space = false;
            afterCombinator = true;
        } else {
            if (space) {
                newCompound();
                ++all.back().descendants;
            }
            space = afterCombinator = false;
            compound = true;
            if (c == '#' || c == '.' || c == ':') {
                named();
                naming = c == ':' ? 0 : c;
            } else if (naming == 0 && name.empty() && c != '*' &&
                       (at == 0 || !std::isalnum(static_cast<unsigned char>(prelude[at - 1])))) {
                naming = 't';
                name.push_back(c);
            } else if (naming != 0) {
                name.push_back(c);
            }
        }
    }
    named();
    return all;
}

// Ways to choose up to `most` of `count` (capped, far past any bound).
double choices(double count, int most) {
    double all = 1;
    double term = 1;
    for (int k = 1; k <= most && k <= count && all < 1e18; ++k) {
        term = term * (count - k + 1) / k;
        all += term;
    }
    return all;
}

// Where the block that opens at `open` ends (its '}'), or the sheet's end.
size_t blockEnd(std::string_view css, size_t open) {
    int depth = 0;
    for (size_t at = open; at < css.size(); ++at) {
        char c = css[at];
        if (size_t end = skippedEnd(css, at); end != std::string_view::npos) {
            at = end;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return at;
        }
    }
    return css.size();
}

std::string_view trimmed(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isHTMLSpace(text[first])) {
        ++first;
    }
    return text.substr(first);
}

}  // namespace

// What the page holds that its rules' matching costs: elements, how deep and how many siblings at most,
// how many of each tag, id and class, the class names of all its elements and the bytes of the values of
// each attribute.
struct PageBounds::Shape {
    size_t elements = 0;
    size_t depth = 0;
    size_t siblings = 0;
    size_t classNames = 0;
    std::unordered_map<std::string, size_t> tags;
    std::unordered_map<std::string, size_t> ids;
    std::unordered_map<std::string, size_t> classes;
    std::unordered_map<std::string, size_t> valueBytes;

    size_t countOf(const std::unordered_map<std::string, size_t>& counts, const std::string& name) const {
        auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }

    // What a rule of this selector and `declarations` bytes of declarations costs the page, in the units
    // of kMostStyleWork: reading it, trying it on every element (each class it names against every class
    // name of the element, each value it compares searched through), applying it to every element its
    // last compound names (at most), and for each of those the ancestors and siblings its searching
    // combinators may try, every way of choosing them.
    double cost(const SelectorParts& selector, size_t declarations) const {
        double matched = static_cast<double>(elements);
        if (!selector.tag.empty()) {
            matched = std::min(matched, static_cast<double>(countOf(tags, selector.tag)));
        }
        if (!selector.id.empty()) {
            matched = std::min(matched, static_cast<double>(countOf(ids, selector.id)));
        }
        for (const std::string& name : selector.classes) {
            matched = std::min(matched, static_cast<double>(countOf(classes, name)));
        }
        double values = 0;
        for (const std::string& name : selector.values) {
            values += static_cast<double>(countOf(valueBytes, name));
        }
        double paths = choices(static_cast<double>(depth), selector.descendants) *
                       choices(static_cast<double>(siblings), selector.siblings);
        return kRuleCost + kCheckCost * static_cast<double>(elements) +
               kClassNameCost * static_cast<double>(selector.classes.size() * classNames) +
               kValueByteCost * values +
               matched * (kMatchCost + kPathCost * paths +
                          kDeclarationByteCost * static_cast<double>(declarations));
    }
};

std::string PageBounds::styleSheet(std::string_view sheet, const Shape& shape, double& work) {
    const std::string text = withoutComments(sheet);
    std::string_view css = text;
    std::string out;
    size_t copied = 0;
    // Whether each open block holds rules (the sheet itself, a group rule) or declarations.
    std::vector<bool> holdsRules{true};
    int depth = 0;
    size_t prelude = 0;
    auto cut = [&](size_t at) {
        out.append(css.substr(copied, at - copied));
        return out;
    };
    for (size_t at = 0; at < css.size(); ++at) {
        char c = css[at];
        if (size_t end = skippedEnd(css, at); end != std::string_view::npos) {
            at = end;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (++depth > kMostStyleNesting) {
                return cut(holdsRules.back() ? prelude : at);
            }
        } else if (c == ')' || c == ']' || c == '}') {
            depth = std::max(0, depth - 1);
        }
        if (c == '{' && holdsRules.back()) {
            std::string_view head = trimmed(css.substr(prelude, at - prelude));
            if (!head.empty() && head.front() == '@') {
                holdsRules.push_back(
                    oneOf(head.substr(1, std::min(head.find_first_of(" \t\n\r\f{(", 1), head.size()) - 1),
                          {"media", "supports", "document", "-moz-document", "layer", "container"}));
                prelude = at + 1;
                continue;
            }
            double cost = 0;
            size_t declarations = blockEnd(css, at) - at;
            for (const SelectorParts& selector : selectorsOf(head)) {
                cost += shape.cost(selector, declarations);
            }
            if (work + cost > kMostStyleWork) {
                return cut(prelude);
            }
            work += cost;
            holdsRules.push_back(false);
            prelude = at + 1;
        } else if (c == '{') {
            holdsRules.push_back(false);
        } else if (c == '}') {
            if (holdsRules.size() > 1) {
                holdsRules.pop_back();
            }
            prelude = at + 1;
        } else if (c == ';' && holdsRules.back()) {
            prelude = at + 1;
        }
    }
    return cut(css.size());
}

namespace {

// The page as the parser litehtml uses reads it, up to the first NUL, where litehtml stops reading.
class ParsedPage {
  public:
    explicit ParsedPage(std::string_view page)
        : output_(gumbo_parse_with_options(&kGumboDefaultOptions, page.data(),
                                           std::min(page.find('\0'), page.size()))) {}
    ~ParsedPage() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }
    ParsedPage(const ParsedPage&) = delete;
    ParsedPage& operator=(const ParsedPage&) = delete;
    const GumboNode* root() const { return output_->root; }

  private:
    GumboOutput* output_;
};

std::string tagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return lowered(std::string_view(original.data, original.length));
}

bool isElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isText(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

size_t offsetOf(const GumboNode* node) {
    return isElement(node) ? node->v.element.start_pos.offset : node->v.text.start_pos.offset;
}

// The element and all inside it in order, each with the number of elements it lies in and where in the
// page the parser made it: no earlier than the element it lies in (an element the parser copies keeps
// the place of the one it copies).
template <typename Visit>
void eachNode(const GumboNode* root, Visit visit) {
    struct Pending {
        const GumboNode* node;
        size_t depth;
        size_t offset;
    };
    std::vector<Pending> pending{{root, 1, offsetOf(root)}};
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        visit(next.node, next.depth, next.offset);
        if (isElement(next.node)) {
            const GumboVector& children = next.node->v.element.children;
            for (unsigned i = children.length; i-- > 0;) {
                auto* child = static_cast<const GumboNode*>(children.data[i]);
                pending.push_back({child, next.depth + 1, std::max(next.offset, offsetOf(child))});
            }
        }
    }
}

}  // namespace

bool PageBounds::parsed(std::string_view page, int mostNesting, Shape& shape, size_t& cut) {
    ParsedPage parse(page);
    // What each node costs, by where in the page the parser made it.
    struct Cost {
        size_t offset;
        size_t elements;
        size_t attributes;
        size_t runs;
        size_t depth;
        const GumboNode* node;
    };
    std::vector<Cost> costs;
    cut = std::string_view::npos;
    eachNode(parse.root(), [&](const GumboNode* node, size_t depth, size_t offset) {
        if (isText(node)) {
            costs.push_back({offset, 0, 0, textRuns(node->v.text.text), depth, node});
            return;
        }
        if (!isElement(node)) {
            costs.push_back({offset, 1, 0, 0, depth, node});
            return;
        }
        const GumboElement& element = node->v.element;
        costs.push_back({offset, 1, element.attributes.length, 0, depth, node});
        if (depth > static_cast<size_t>(mostNesting)) {
            cut = std::min(cut, offset);
        }
        ++shape.elements;
        shape.depth = std::max(shape.depth, depth);
        ++shape.tags[tagName(element)];
        // Sibling combinators try every child before an element, its text runs among them.
        size_t children = 0;
        for (unsigned i = 0; i < element.children.length; ++i) {
            auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            children += isText(child) ? textRuns(child->v.text.text) : 1;
        }
        shape.siblings = std::max(shape.siblings, children);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            std::string_view value(attribute->value);
            shape.valueBytes[attribute->name] += value.size();
            if (sameCaseless(attribute->name, "id")) {
                ++shape.ids[std::string(value)];
            } else if (sameCaseless(attribute->name, "class")) {
                for (size_t from = 0; from < value.size();) {
                    size_t end = from;
                    while (end < value.size() && !isHTMLSpace(value[end])) {
                        ++end;
                    }
                    if (end > from) {
                        ++shape.classes[std::string(value.substr(from, end - from))];
                        ++shape.classNames;
                    }
                    from = end + 1;
                }
            }
        }
    });
    std::stable_sort(costs.begin(), costs.end(),
                     [](const Cost& a, const Cost& b) { return a.offset < b.offset; });
    size_t elements = 0;
    size_t attributes = 0;
    size_t runs = 0;
    size_t nested = 0;
    for (const Cost& cost : costs) {
        if (cost.offset >= cut) {
            break;
        }
        elements += cost.elements;
        attributes += cost.attributes;
        nested += kElementNesting * cost.elements * cost.depth;
        if (elements > kMostElements || attributes > kMostPageAttributes || nested > kMostNestedWork) {
            cut = cost.offset;
            break;
        }
        size_t most = std::min(kMostTextRuns - runs, (kMostNestedWork - nested) / cost.depth);
        if (cost.runs > most) {
            // Within the text, where the run past the bound begins in the page's own bytes.
            GumboStringPiece original = cost.node->v.text.original_text;
            size_t within = 0;
            size_t end = runsEnd(std::string_view(original.data, original.length), most, within);
            cut = cost.node->v.text.start_pos.offset + std::min(end, original.length);
            break;
        }
        runs += cost.runs;
        nested += cost.runs * cost.depth;
    }
    return cut == std::string_view::npos;
}

bool PageBounds::parsedStylesWithin(std::string_view page, const Shape& shape) {
    ParsedPage parse(page);
    double work = 0;
    bool within = true;
    eachNode(parse.root(), [&](const GumboNode* node, size_t, size_t) {
        if (!within || !isElement(node) || node->v.element.tag != GUMBO_TAG_STYLE) {
            return;
        }
        // litehtml reads a style sheet from all the text inside its element.
        std::string css;
        eachNode(node, [&css](const GumboNode* inside, size_t, size_t) {
            if (isText(inside)) {
                css += inside->v.text.text;
            }
        });
        within = styleSheet(css, shape, work).size() == withoutComments(css).size();
    });
    return within;
}

std::string PageBounds::page(std::string_view html, int mostNesting) {
    // This reading cuts the page at its bounds and keeps what the parser is given small; the parser's
    // reading of what is left may cut it further (it adds and copies elements as it goes), and its
    // elements are what the style sheets' rules are weighed on. A few rounds at most: each cut shortens
    // the page, and a page the parser still reads past its bounds shows nothing.
    std::string cut = scan(html, mostNesting, nullptr);
    Shape shape;
    for (int round = 0;; ++round) {
        size_t end = 0;
        shape = Shape{};
        if (parsed(cut, mostNesting, shape, end)) {
            break;
        }
        if (round == 3) {
            return {};
        }
        // On a character's first byte.
        while (end > 0 && end < cut.size() && (static_cast<unsigned char>(cut[end]) & 0xc0) == 0x80) {
            --end;
        }
        cut.resize(std::min(end, cut.size()));
    }
    std::string out = scan(cut, mostNesting, &shape);
    // Style sheets the parser finds where this reading finds none, or longer than it reads them.
    return parsedStylesWithin(out, shape) ? out : std::string();
}

std::size_t PageBounds::textRuns(std::string_view text) {
    size_t runs = 0;
    runsEnd(text, std::string_view::npos, runs);
    return runs;
}

std::string PageBounds::scan(std::string_view html, int mostNesting, const Shape* shape) {
    double work = 0;
    size_t elements = 0;
    size_t runs = 0;
    size_t nested = 0;
    std::string out;
    out.reserve(html.size());
    std::vector<std::string_view> open;
    std::vector<Attribute> attributes;
    TableCells cells;
    int foreign = 0;
    int selects = 0;
    // The parser's list of formatting elements: their names, whether each is open, how many attributes
    // a copy of each is made with, "" where an element that keeps its own begins.
    struct Formatting {
        std::string_view name;
        bool open;
        size_t attributes;
    };
    std::vector<Formatting> formatting;
    auto pop = [&] {
        std::string_view name = open.back();
        foreign -= opensForeignContent(name) ? 1 : 0;
        selects -= foreign == 0 && sameCaseless(name, "select") ? 1 : 0;
        if (sameCaseless(name, "table")) {
            cells.close();
        }
        if (foreign == 0 && endsFormatting(name)) {
            while (!formatting.empty() && !formatting.back().name.empty()) {
                formatting.pop_back();
            }
            if (!formatting.empty()) {
                formatting.pop_back();
            }
        } else if (foreign == 0 && isFormatting(name)) {
            for (auto entry = formatting.rbegin(); entry != formatting.rend() && !entry->name.empty();
                 ++entry) {
                if (entry->open && sameCaseless(entry->name, name)) {
                    entry->open = false;
                    break;
                }
            }
        }
        open.pop_back();
    };
    // How deep the parser puts what comes next: inside the html and body elements it adds, and the open
    // elements.
    auto depth = [&open] { return open.size() + 3; };
    // Runs of text as far as they stay within the bounds; false where they pass them.
    auto runsWithin = [&](std::string_view part, size_t& end) {
        size_t more = 0;
        end = runsEnd(part, std::min(kMostTextRuns - runs, (kMostNestedWork - nested) / depth()), more);
        runs += more;
        nested += more * depth();
        return end == std::string_view::npos;
    };
    auto text = [&](std::string_view part) {
        size_t end = 0;
        bool within = runsWithin(part, end);
        appendText(out, part.substr(0, end));
        return within;
    };
    auto element = [&] {
        nested += kElementNesting * depth();
        return ++elements <= kMostElements && nested <= kMostNestedWork;
    };
    // The tokenizer reads the attributes of every tag, end tags and a tag the page never ends included,
    // before the parser drops those.
    size_t pageAttributes = 0;
    size_t attributePairs = 0;
    auto attributesWithin = [&] {
        size_t count = attributes.size();
        pageAttributes += count;
        attributePairs += count * (std::max<size_t>(count, 1) - 1) / 2;
        return count <= kMostAttributes && pageAttributes <= kMostPageAttributes &&
               attributePairs <= kMostAttributePairs;
    };
    // Formatting elements closed by another's end are opened again, copies with their attributes,
    // before the next text or element.
    auto reopen = [&] {
        for (Formatting& entry : formatting) {
            if (!entry.name.empty() && !entry.open) {
                pageAttributes += entry.attributes;
                if (!element() || pageAttributes > kMostPageAttributes ||
                    static_cast<int>(open.size()) >= mostNesting) {
                    return false;
                }
                open.push_back(entry.name);
                entry.open = true;
            }
        }
        return true;
    };
    // The page is copied up to `copied`; from `verbatim` on it is a comment or tag the page never ends.
    size_t copied = 0;
    size_t verbatim = html.size();
    size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        size_t start = at++;
        char next = at < html.size() ? html[at] : '\0';
        if (html.substr(start, 4) == "<!--" || next == '!' || next == '?' ||
            (next == '/' && at + 1 < html.size() && !isLetter(html[at + 1]) && html[at + 1] != '>')) {
            // A comment, or what the tokenizer reads as one up to the next '>' (a doctype, "<?", "</1").
            size_t after = html.substr(start, 4) == "<!--" ? commentEnd(html, start) : html.find('>', at);
            if (after == std::string_view::npos) {
                verbatim = start;
                break;
            }
            at = html.substr(start, 4) == "<!--" ? after : after + 1;
            continue;
        }
        bool closing = next == '/';
        if (closing) {
            ++at;
        }
        // The tag's name, as the tokenizer reads it: from a letter up to a space, '/' or '>'.
        if (at >= html.size() || !isLetter(html[at])) {
            continue;
        }
        size_t nameEnd = at;
        while (nameEnd < html.size() && !isHTMLSpace(html[nameEnd]) && html[nameEnd] != '/' &&
               html[nameEnd] != '>') {
            ++nameEnd;
        }
        std::string_view name = html.substr(at, nameEnd - at);
        bool selfClosing = false;
        size_t tagEnd = readAttributes(html, nameEnd, attributes, selfClosing);
        // No tag ends after this one: the parser takes the rest as that tag, and drops it.
        if (tagEnd == std::string_view::npos) {
            if (!attributesWithin()) {
                text(html.substr(copied, start - copied));
                return out;
            }
            verbatim = start;
            break;
        }
        if (!text(html.substr(copied, start - copied))) {
            return out;
        }
        if (start > copied && !reopen()) {
            return out;
        }
        copied = start;
        at = tagEnd + 1;
        if (!attributesWithin()) {
            return out;
        }
        if (closing) {
            out.append(html.substr(copied, at - copied));
            copied = at;
            // An end tag of a line break, or of a paragraph that is not open, makes one.
            bool makesOne =
                sameCaseless(name, "br") ||
                (sameCaseless(name, "p") && std::none_of(open.begin(), open.end(), [](std::string_view each) {
                     return sameCaseless(each, "p");
                 }));
            if (foreign == 0 && makesOne && !element()) {
                return out;
            }
            // A formatting element's end takes it off the list; one closed earlier by another's end is
            // only taken off the list.
            size_t entry = formatting.size();
            while (foreign == 0 && isFormatting(name) && entry > 0 && !formatting[entry - 1].name.empty() &&
                   !sameCaseless(formatting[entry - 1].name, name)) {
                --entry;
            }
            bool listed = entry > 0 && foreign == 0 && isFormatting(name) &&
                          sameCaseless(formatting[entry - 1].name, name);
            auto match = std::find_if(open.rbegin(), open.rend(),
                                      [name](std::string_view each) { return sameCaseless(each, name); });
            if (match != open.rend() && (!listed || formatting[entry - 1].open)) {
                for (size_t keep = static_cast<size_t>(open.rend() - match) - 1; open.size() > keep;) {
                    pop();
                }
            }
            if (listed) {
                formatting.erase(formatting.begin() + static_cast<std::ptrdiff_t>(entry - 1));
            }
            continue;
        }
        // Inside a list of choices the parser leaves out the tags of style sheets and titles, and reads
        // what they hold as it would read the choices.
        if (foreign == 0 && selects > 0 && oneOf(name, {"style", "title", "xmp"})) {
            out.append(html.substr(copied, at - copied));
            copied = at;
            continue;
        }
        if ((foreign == 0 && !keepsFormattingClosed(name) && !reopen()) || !element()) {
            return out;
        }
        // The parser honours "/>" inside drawings and formulas only.
        bool isVoidTag = foreign == 0 ? isVoid(name) : selfClosing;
        // An item ends the open item of its list, and a block the open paragraph, with the formatting
        // elements opened inside them, which the parser then copies into what follows.
        auto closeFrom = [&](size_t index) {
            while (open.size() > index) {
                pop();
            }
        };
        if (foreign == 0 && oneOf(name, {"li", "dd", "dt"})) {
            for (size_t i = open.size(); i-- > 0;) {
                if (sameCaseless(name, "li") ? sameCaseless(open[i], "li") : oneOf(open[i], {"dd", "dt"})) {
                    closeFrom(i);
                    break;
                }
                if (!isFormatting(open[i]) && !oneOf(open[i], {"address", "div", "p"})) {
                    break;
                }
            }
        }
        if (foreign == 0 && endsParagraph(name)) {
            for (size_t i = open.size(); i-- > 0 && !boundsParagraphs(open[i]);) {
                if (sameCaseless(open[i], "p")) {
                    closeFrom(i);
                    break;
                }
            }
        }
        if (!isVoidTag && foreign == 0 && endsAtSibling(name)) {
            while (!open.empty() && endsAtSibling(open.back())) {
                bool same = sameCaseless(open.back(), name);
                pop();
                if (same) {
                    break;
                }
            }
        }
        if (!isVoidTag && static_cast<int>(open.size()) >= mostNesting) {
            return out;
        }
        // The parser keeps the first attribute of a name.
        long span = 0;
        for (const Attribute& attribute : attributes) {
            if (span == 0 && sameCaseless(attribute.name, "colspan")) {
                span = spanOf(html.substr(attribute.valueAt, attribute.valueLength), kMostColumnSpan);
            }
        }
        if (sameCaseless(name, "tr")) {
            cells.row();
        } else if (sameCaseless(name, "td") || sameCaseless(name, "th")) {
            cells.cell(std::min(span, kMostColumnSpan));
        }
        if (cells.total() > kMostTableCells) {
            return out;
        }
        // The tag, with its spans capped.
        for (const Attribute& attribute : attributes) {
            bool columns = sameCaseless(attribute.name, "colspan");
            if (!columns && !sameCaseless(attribute.name, "rowspan")) {
                continue;
            }
            long most = columns ? kMostColumnSpan : kMostRowSpan;
            if (spanOf(html.substr(attribute.valueAt, attribute.valueLength), most) > most) {
                out.append(html.substr(copied, attribute.valueAt - copied));
                out.append(std::to_string(most));
                copied = attribute.valueAt + attribute.valueLength;
            }
        }
        out.append(html.substr(copied, at - copied));
        copied = at;
        if (isVoidTag) {
            continue;
        }
        if (foreign == 0 && isFormatting(name)) {
            formatting.push_back({name, true, attributes.size()});
        } else if (foreign == 0 && endsFormatting(name)) {
            formatting.push_back({std::string_view(), true, 0});
        }
        open.push_back(name);
        foreign += opensForeignContent(name) ? 1 : 0;
        selects += foreign == 0 && sameCaseless(name, "select") ? 1 : 0;
        if (sameCaseless(name, "table")) {
            cells.open();
        }
        // Their contents are text, whatever it looks like, up to an end tag of their name.
        std::string_view sheet;
        if (foreign == 0 && oneOf(name, {"script", "style", "textarea", "title", "xmp"})) {
            std::string close = "</" + std::string(name);
            size_t end = at;
            auto ends = [&](size_t from) {
                size_t after = from + close.size();
                return sameCaseless(html.substr(from, close.size()), close) &&
                       (after >= html.size() || isHTMLSpace(html[after]) || html[after] == '/' ||
                        html[after] == '>');
            };
            while (end < html.size() && !ends(end)) {
                end = html.find('<', end + 1);
                end = end == std::string_view::npos ? html.size() : end;
            }
            sheet = html.substr(at, end - at);
        } else if (sameCaseless(name, "style")) {
            // A style sheet inside a drawing or formula is one too; its text ends at the next tag.
            sheet = html.substr(at, std::min(html.find('<', at), html.size()) - at);
        } else {
            continue;
        }
        std::string kept(sheet);
        if (sameCaseless(name, "style") && shape) {
            kept = styleSheet(sheet, *shape, work);
        }
        size_t end = 0;
        bool within = runsWithin(kept, end);
        out.append(std::string_view(kept).substr(0, end));
        if (!within) {
            return out;
        }
        copied = at + sheet.size();
        at = copied;
    }
    if (!text(html.substr(copied, verbatim - copied))) {
        return out;
    }
    out.append(html.substr(verbatim));
    return out;
}
