#include "platform/webview/PageBounds.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool oneOf(std::string_view name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [name](const char* each) { return sameName(name, each); });
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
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

// The attributes of the start tag whose name ends at `at`, read as the parser reads them (quoted values
// may hold '>'), and where the tag ends: its '>', or npos when the page ends first.
size_t readAttributes(std::string_view html, size_t at, std::vector<Attribute>& attributes) {
    attributes.clear();
    while (true) {
        while (at < html.size() && (isSpace(html[at]) || html[at] == '/')) {
            ++at;
        }
        if (at >= html.size()) {
            return std::string_view::npos;
        }
        if (html[at] == '>') {
            return at;
        }
        size_t nameAt = at++;
        while (at < html.size() && !isSpace(html[at]) && html[at] != '/' && html[at] != '>' &&
               html[at] != '=') {
            ++at;
        }
        Attribute attribute{html.substr(nameAt, at - nameAt)};
        while (at < html.size() && isSpace(html[at])) {
            ++at;
        }
        if (at < html.size() && html[at] == '=') {
            ++at;
            while (at < html.size() && isSpace(html[at])) {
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
                while (at < html.size() && !isSpace(html[at]) && html[at] != '>') {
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
    while (at < value.size() && isSpace(value[at])) {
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
        if (isSpace(c)) {
            word = 0;
        } else if (word >= PageBounds::kMostWordBytes && (static_cast<unsigned char>(c) & 0xc0) != 0x80) {
            out.push_back(' ');
            word = 0;
        }
        word += isSpace(c) ? 0 : 1;
        out.push_back(c);
    }
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The numbers of the selector of a rule that its matching costs: the combinators that search (each of
// the page's ancestors or of an element's earlier siblings) and what its last compound names.
struct SelectorParts {
    int descendants = 0;
    int siblings = 0;
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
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
    };
    for (size_t at = 0; at < prelude.size(); ++at) {
        char c = prelude[at];
        if (c == '\\') {
            ++at;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t end = prelude.find(c, at + 1);
            at = end == std::string_view::npos ? prelude.size() : end;
            continue;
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
        } else if (isSpace(c)) {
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

std::string_view trimmed(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isSpace(text[first])) {
        ++first;
    }
    return text.substr(first);
}

}  // namespace

// What the page holds that its rules' matching costs: elements, how deep and how many siblings at most,
// and how many of each tag, id and class.
struct PageBounds::Shape {
    size_t elements = 0;
    size_t depth = 0;
    size_t siblings = 0;
    std::unordered_map<std::string, size_t> tags;
    std::unordered_map<std::string, size_t> ids;
    std::unordered_map<std::string, size_t> classes;

    size_t elementsWith(const std::unordered_map<std::string, size_t>& counts,
                        const std::string& name) const {
        auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }

    // What a rule of this selector costs the page, in the units of kMostStyleWork: reading it, trying it
    // on every element, applying it to every element its last compound names (at most), and for each of
    // those the ancestors and siblings its searching combinators may try, every way of choosing them.
    double cost(const SelectorParts& selector) const {
        double matched = static_cast<double>(elements);
        if (!selector.tag.empty()) {
            matched = std::min(matched, static_cast<double>(elementsWith(tags, selector.tag)));
        }
        if (!selector.id.empty()) {
            matched = std::min(matched, static_cast<double>(elementsWith(ids, selector.id)));
        }
        for (const std::string& name : selector.classes) {
            matched = std::min(matched, static_cast<double>(elementsWith(classes, name)));
        }
        double paths = choices(static_cast<double>(depth), selector.descendants) *
                       choices(static_cast<double>(siblings), selector.siblings);
        return kRuleCost + kCheckCost * static_cast<double>(elements) +
               matched * (kMatchCost + kPathCost * paths);
    }
};

std::string PageBounds::styleSheet(std::string_view css, const Shape& shape, double& work) {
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
        if (c == '\\') {
            ++at;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t end = css.find(c, at + 1);
            at = end == std::string_view::npos ? css.size() : end;
            continue;
        }
        if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            size_t end = css.find("*/", at + 2);
            at = end == std::string_view::npos ? css.size() : end + 1;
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
            for (const SelectorParts& selector : selectorsOf(head)) {
                cost += shape.cost(selector);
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

std::string PageBounds::page(std::string_view html, int mostNesting) {
    // Once to learn what the page holds, once to bound its style sheets by it.
    Shape shape;
    scan(html, mostNesting, shape, true);
    return scan(html, mostNesting, shape, false);
}

std::string PageBounds::scan(std::string_view html, int mostNesting, Shape& shape, bool measuring) {
    double work = 0;
    size_t elements = 0;
    std::string out;
    out.reserve(html.size());
    std::vector<std::string_view> open;
    // Children of each open element, the page itself first.
    std::vector<size_t> children{0};
    std::vector<Attribute> attributes;
    TableCells cells;
    int foreign = 0;
    auto pop = [&open, &children, &foreign, &cells] {
        children.pop_back();
        foreign -= opensForeignContent(open.back()) ? 1 : 0;
        if (sameName(open.back(), "table")) {
            cells.close();
        }
        open.pop_back();
    };
    // The page is copied up to `copied`; from `verbatim` on it is a comment or tag the page never ends.
    size_t copied = 0;
    size_t verbatim = html.size();
    size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        size_t start = at++;
        if (html.substr(start, 4) == "<!--") {
            size_t end = html.find("-->", start + 4);
            if (end == std::string_view::npos) {
                verbatim = start;
                break;
            }
            at = end + 3;
            continue;
        }
        bool closing = at < html.size() && html[at] == '/';
        if (closing) {
            ++at;
        }
        size_t nameEnd = at;
        while (nameEnd < html.size() &&
               (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-')) {
            ++nameEnd;
        }
        std::string_view name = html.substr(at, nameEnd - at);
        if (name.empty()) {
            continue;
        }
        size_t tagEnd = closing ? html.find('>', nameEnd) : readAttributes(html, nameEnd, attributes);
        // No tag ends after this one: the parser takes the rest as that tag.
        if (tagEnd == std::string_view::npos) {
            verbatim = start;
            break;
        }
        appendText(out, html.substr(copied, start - copied));
        copied = start;
        at = tagEnd + 1;
        if (closing) {
            auto match = std::find_if(open.rbegin(), open.rend(),
                                      [name](std::string_view each) { return sameName(each, name); });
            if (match != open.rend()) {
                for (size_t keep = static_cast<size_t>(open.rend() - match) - 1; open.size() > keep;) {
                    pop();
                }
            }
            continue;
        }
        if (static_cast<int>(attributes.size()) > kMostAttributes || ++elements > kMostElements) {
            return out;
        }
        bool isVoidTag = html[tagEnd - 1] == '/' || (foreign == 0 && isVoid(name));
        if (!isVoidTag && foreign == 0 && endsAtSibling(name)) {
            while (!open.empty() && endsAtSibling(open.back())) {
                bool same = sameName(open.back(), name);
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
            if (span == 0 && sameName(attribute.name, "colspan")) {
                span = spanOf(html.substr(attribute.valueAt, attribute.valueLength), kMostColumnSpan);
            }
        }
        if (sameName(name, "tr")) {
            cells.row();
        } else if (sameName(name, "td") || sameName(name, "th")) {
            cells.cell(std::min(span, kMostColumnSpan));
        }
        if (cells.total() > kMostTableCells) {
            return out;
        }
        if (measuring) {
            ++shape.elements;
            shape.siblings = std::max(shape.siblings, ++children.back());
            shape.depth = std::max(shape.depth, open.size() + 1);
            ++shape.tags[lowered(name)];
            for (const Attribute& attribute : attributes) {
                std::string_view value = html.substr(attribute.valueAt, attribute.valueLength);
                if (sameName(attribute.name, "id")) {
                    ++shape.ids[std::string(value)];
                } else if (sameName(attribute.name, "class")) {
                    for (size_t from = 0; from < value.size();) {
                        size_t end = from;
                        while (end < value.size() && !isSpace(value[end])) {
                            ++end;
                        }
                        if (end > from) {
                            ++shape.classes[std::string(value.substr(from, end - from))];
                        }
                        from = end + 1;
                    }
                }
            }
        }
        // The tag, with its spans capped.
        for (const Attribute& attribute : attributes) {
            bool columns = sameName(attribute.name, "colspan");
            if (!columns && !sameName(attribute.name, "rowspan")) {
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
        open.push_back(name);
        children.push_back(0);
        foreign += opensForeignContent(name) ? 1 : 0;
        if (sameName(name, "table")) {
            cells.open();
        }
        // Their contents are text, whatever it looks like.
        if (foreign == 0 && oneOf(name, {"script", "style", "textarea", "title", "xmp"})) {
            std::string close = "</" + std::string(name);
            size_t end = at;
            while (end < html.size() && !sameName(html.substr(end, close.size()), close)) {
                end = html.find('<', end + 1);
                end = end == std::string_view::npos ? html.size() : end;
            }
            std::string_view text = html.substr(at, end - at);
            if (sameName(name, "style") && !measuring) {
                out.append(styleSheet(text, shape, work));
            } else {
                out.append(text);
            }
            copied = end;
            at = end;
        } else if (sameName(name, "style") && !measuring) {
            // A style sheet inside a drawing or formula is one too; its text ends at the next tag.
            size_t end = std::min(html.find('<', at), html.size());
            out.append(styleSheet(html.substr(at, end - at), shape, work));
            copied = end;
            at = end;
        }
    }
    appendText(out, html.substr(copied, verbatim - copied));
    out.append(html.substr(verbatim));
    return out;
}
