/*
 * Reads a one-line layout format by recursive descent and turns it into inactive constraints.
 * constraintsWithVisualFormat strips the whitespace and hands the rest to a Parser made for that
 * one call. parse() collects elements and the connections between them, with one connection fewer
 * than elements, and build() then emits sizes, gaps and alignments in that order. A format that
 * does not fit ends in fail(), which throws, so the caller gets no partial list.
 */
#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/foundation/Exception.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

namespace {

// One relation in parentheses: (>=10@750), (==other), (gap).
struct Predicate {
    NSLayoutRelation relation = NSLayoutRelation::Equal;
    // Set only for a size tied to another view's size, as in "[b(==a)]"; the constant then goes
    // unused.
    std::shared_ptr<UIView> view;
    double constant = 0;
    UILayoutPriority priority = UILayoutPriorityRequired;
};

// The gap between two neighbours: predicates, or the standard spacing, or none (flush).
struct Connection {
    // Set for a bare "-", with no predicates. build() picks the distance, since it depends on
    // whether a superview edge is involved.
    bool standard = false;
    std::vector<Predicate> predicates;
};

// A view in brackets, or the superview's edge (view null).
struct Element {
    std::shared_ptr<UIView> view;
    std::vector<Predicate> size;
};

// Holds the format and both maps by reference, so they must outlive it. The reading methods share
// pos_: each starts there and leaves it just past what it has consumed.
class Parser {
  public:
    Parser(const std::string& format, const std::map<std::string, double>& metrics,
           const std::map<std::string, std::shared_ptr<UIView>>& views)
        : format_(format), metrics_(metrics), views_(views) {}

    std::vector<NSLayoutConstraintPtr> parse(unsigned options) {
        bool vertical = false;
        if (format_.compare(0, 2, "V:") == 0) {
            vertical = true;
            pos_ = 2;
        } else if (format_.compare(0, 2, "H:") == 0) {
            pos_ = 2;
        }
        // start_ and end_ are the near and far edges along the chosen axis, so the code after this
        // point works the same for both directions.
        start_ = vertical ? NSLayoutAttribute::Top : NSLayoutAttribute::Leading;
        end_ = vertical ? NSLayoutAttribute::Bottom : NSLayoutAttribute::Trailing;
        sizeAttribute_ = vertical ? NSLayoutAttribute::Height : NSLayoutAttribute::Width;

        std::vector<Element> elements;
        std::vector<Connection> connections;
        if (accept('|')) {
            elements.push_back({});
            connections.push_back(connection());
        }
        // Each turn reads one view and what follows it: the end of the text, a gap and the closing
        // '|', or a gap before another view. "|-[a]-[b]-|" gives four elements (edge, a, b, edge)
        // and three standard connections.
        for (;;) {
            // This makes at least one view certain, which build() relies on when it takes
            // named.front().
            expect('[');
            elements.push_back(view());
            if (atEnd()) {
                break;
            }
            Connection gap = connection();
            if (accept('|')) {
                connections.push_back(gap);
                elements.push_back({});
                break;
            }
            if (peek() != '[') {
                fail("expected a view or '|'");
            }
            connections.push_back(gap);
        }
        if (!atEnd()) {
            fail("unexpected text after the last element");
        }
        return build(elements, connections, options);
    }

  private:
    // The position counts characters after whitespace was removed, so it can be lower than in the
    // format the caller wrote.
    [[noreturn]] void fail(const std::string& why) const {
        throw Exception("NSInvalidArgumentException", "Unable to parse constraint format: " + why + " at " +
                                                          std::to_string(pos_) + " in \"" + format_ + "\"");
    }
    bool atEnd() const { return pos_ >= format_.size(); }
    // The null character at the end matches nothing in the grammar, so callers can test the next
    // character without checking bounds.
    char peek() const { return atEnd() ? '\0' : format_[pos_]; }
    bool accept(char c) {
        if (peek() == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!accept(c)) {
            fail(std::string("expected '") + c + "'");
        }
    }

    std::string name() {
        size_t begin = pos_;
        // The cast matters for bytes above 127: as negative values they would be undefined input
        // to isalpha.
        if (!std::isalpha(static_cast<unsigned char>(peek())) && peek() != '_') {
            fail("expected a name");
        }
        while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') {
            ++pos_;
        }
        return format_.substr(begin, pos_ - begin);
    }

    // Text that cannot start a number gives nullopt with pos_ unmoved, so the caller can try a
    // name at the same place. strtod stops at the first character it cannot use: "10-[b]" yields
    // 10 and leaves "-[b]".
    std::optional<double> number() {
        const char* begin = format_.c_str() + pos_;
        if (!std::isdigit(static_cast<unsigned char>(*begin)) && *begin != '.' && *begin != '-') {
            return std::nullopt;
        }
        char* stop = nullptr;
        double value = std::strtod(begin, &stop);
        if (stop == begin) {
            fail("expected a number");
        }
        pos_ += static_cast<size_t>(stop - begin);
        return value;
    }

    // A number or a metric's name.
    double constant() {
        if (auto value = number()) {
            return *value;
        }
        std::string metric = name();
        auto it = metrics_.find(metric);
        if (it == metrics_.end()) {
            fail("no metric named \"" + metric + "\"");
        }
        return it->second;
    }

    std::shared_ptr<UIView> namedView(const std::string& viewName) {
        auto it = views_.find(viewName);
        // A name mapped to a null view counts as missing, so a null view in an Element can only
        // mean the superview's edge.
        if (it == views_.end() || !it->second) {
            fail("no view named \"" + viewName + "\"");
        }
        return it->second;
    }

    // Reads an optional relation, a value and an optional priority; without a relation it is
    // Equal. ">=10@750" gives GreaterThanOrEqual, constant 10 and priority 750.
    Predicate predicate(bool viewsAllowed) {
        Predicate result;
        if (format_.compare(pos_, 2, "==") == 0) {
            pos_ += 2;
        } else if (format_.compare(pos_, 2, ">=") == 0) {
            result.relation = NSLayoutRelation::GreaterThanOrEqual;
            pos_ += 2;
        } else if (format_.compare(pos_, 2, "<=") == 0) {
            result.relation = NSLayoutRelation::LessThanOrEqual;
            pos_ += 2;
        }
        if (auto value = number()) {
            result.constant = *value;
        } else {
            std::string object = name();
            // Metrics are tried before views, so a name found in both maps is read as the metric.
            auto metric = metrics_.find(object);
            if (metric != metrics_.end()) {
                result.constant = metric->second;
            } else if (viewsAllowed) {
                result.view = namedView(object);
            } else {
                fail("no metric named \"" + object + "\"");
            }
        }
        if (accept('@')) {
            result.priority = constant();
        }
        return result;
    }

    std::vector<Predicate> predicateList(bool viewsAllowed) {
        std::vector<Predicate> list;
        expect('(');
        // One predicate is read before any comma is looked for, so an empty "()" fails.
        do {
            list.push_back(predicate(viewsAllowed));
        } while (accept(','));
        expect(')');
        return list;
    }

    Element view() {
        Element element;
        element.view = namedView(name());
        if (peek() == '(') {
            element.size = predicateList(true);
        }
        expect(']');
        return element;
    }

    Connection connection() {
        Connection gap;
        if (!accept('-')) {
            // Neighbours with nothing between them get an Equal gap of 0, so "[a][b]" still yields
            // a constraint holding them together.
            gap.predicates.push_back({});
            return gap;
        }
        if (peek() == '[' || peek() == '|') {
            gap.standard = true;
            return gap;
        }
        if (peek() == '(') {
            gap.predicates = predicateList(false);
        } else {
            // A gap without parentheses is a bare number or metric: no relation, and the required
            // priority. To give either, the format needs the form "-(>=10@750)-".
            Predicate simple;
            simple.constant = constant();
            gap.predicates.push_back(simple);
        }
        // A written gap has a dash on both sides, so "[a]-10[b]" fails here.
        expect('-');
        return gap;
    }

    std::vector<NSLayoutConstraintPtr> build(const std::vector<Element>& elements,
                                             const std::vector<Connection>& connections, unsigned options) {
        std::vector<NSLayoutConstraintPtr> out;
        std::vector<std::shared_ptr<UIView>> named;
        for (const auto& element : elements) {
            if (element.view) {
                named.push_back(element.view);
            }
        }
        // The first named view's superview stands for '|' at both ends. It may be null as long as
        // the format has no '|'.
        std::shared_ptr<UIView> superview = named.front()->superview();
        for (const auto& element : elements) {
            if (!element.view) {
                if (!superview) {
                    fail("'|' needs the views to have a superview");
                }
                continue;
            }
            for (const auto& size : element.size) {
                // A size tied to a view equals that view's same dimension times 1 plus 0. A plain
                // size has no second item, so the constant is the size itself.
                auto constraint = NSLayoutConstraint::constraintWithItem(
                    element.view, sizeAttribute_, size.relation, size.view,
                    size.view ? sizeAttribute_ : NSLayoutAttribute::NotAnAttribute, 1,
                    size.view ? 0 : size.constant);
                constraint->setPriority(size.priority);
                out.push_back(constraint);
            }
        }
        // Connection i lies between elements i and i + 1. The loop above has already failed if an
        // edge lacks a superview, so superview is set wherever it is used here.
        for (size_t i = 0; i < connections.size(); ++i) {
            const Element& before = elements[i];
            const Element& after = elements[i + 1];
            // The later item's near edge against the earlier item's far edge (the superview's own near
            // edge when it comes first, its far edge when it comes last).
            auto first = after.view ? after.view : superview;
            auto firstAttribute = after.view ? start_ : end_;
            auto second = before.view ? before.view : superview;
            auto secondAttribute = before.view ? end_ : start_;
            std::vector<Predicate> predicates = connections[i].predicates;
            if (connections[i].standard) {
                Predicate standard;
                standard.constant = before.view && after.view ? NSLayoutConstraint::kStandardSpacing
                                                              : NSLayoutConstraint::kStandardSuperviewSpacing;
                predicates.push_back(standard);
            }
            for (const auto& gap : predicates) {
                auto constraint = NSLayoutConstraint::constraintWithItem(
                    first, firstAttribute, gap.relation, second, secondAttribute, 1, gap.constant);
                constraint->setPriority(gap.priority);
                out.push_back(constraint);
            }
        }
        // Each option is 1 shifted by the value of its NSLayoutAttribute, so the bit number casts
        // straight back: NSLayoutFormatAlignAllCenterY is 1 << 10 and CenterY is 10. Reordering
        // that enum would break this mapping.
        for (int bit = 1; bit <= static_cast<int>(NSLayoutAttribute::CenterY); ++bit) {
            if (!(options & (1u << bit))) {
                continue;
            }
            auto attribute = static_cast<NSLayoutAttribute>(bit);
            // Each view is aligned with the one named before it, so three views give two
            // constraints per option and a single view gives none. The superview takes no part.
            for (size_t i = 1; i < named.size(); ++i) {
                out.push_back(NSLayoutConstraint::constraintWithItem(
                    named[i], attribute, NSLayoutRelation::Equal, named[i - 1], attribute, 1, 0));
            }
        }
        return out;
    }

    const std::string& format_;
    const std::map<std::string, double>& metrics_;
    const std::map<std::string, std::shared_ptr<UIView>>& views_;
    size_t pos_ = 0;
    NSLayoutAttribute start_ = NSLayoutAttribute::Leading;
    NSLayoutAttribute end_ = NSLayoutAttribute::Trailing;
    NSLayoutAttribute sizeAttribute_ = NSLayoutAttribute::Width;
};

}  // namespace

std::vector<NSLayoutConstraintPtr> NSLayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, unsigned options, const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<UIView>>& views) {
    // The parser has no whitespace handling of its own, so it is all dropped here. compact is a
    // named local because the parser refers to it until parse() returns.
    std::string compact;
    for (char c : format) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            compact += c;
        }
    }
    return Parser(compact, metrics, views).parse(options);
}
