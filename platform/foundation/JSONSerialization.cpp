#include "platform/foundation/JSONSerialization.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace {

// Whether arrays and objects in `text` nest deeper than `limit`, by one pass over the brackets outside
// strings. It runs before the parser (a parser callback would make parsing several times slower); text
// that is not JSON is left for the parser to refuse.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
            while (i < text.size() && text[i] != '"') {
                i += text[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Where the parser reads next. The parser holds its iterators by value; they share this position, so the
// builder below can move it over elements it has no use for.
struct ReadPosition {
    const char* at;
    const char* end;
};

class ReadIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The end iterator when `atEnd`.
    ReadIterator(ReadPosition* position, bool atEnd) : position_(position), atEnd_(atEnd) {}

    reference operator*() const { return *position_->at; }
    ReadIterator& operator++() {
        ++position_->at;
        return *this;
    }
    ReadIterator operator++(int) {
        ReadIterator before = *this;
        ++position_->at;
        return before;
    }
    bool operator==(const ReadIterator& other) const { return done() == other.done(); }
    bool operator!=(const ReadIterator& other) const { return !(*this == other); }

  private:
    bool done() const { return atEnd_ || position_->at == position_->end; }

    ReadPosition* position_;
    bool atEnd_;
};

// Builds the document from the parser's events as the library's own reader does (a repeated member keeps
// its last value), except for the array at `path`: past its first `keep` elements nothing is built, and
// once an element past them has ended, the reading jumps to the array's closing bracket, found by a scan
// that only follows strings and brackets.
class KeepingFirstBuilder {
  public:
    using json = nlohmann::json;

    KeepingFirstBuilder(json& root, ReadPosition& position, const std::vector<std::string>& path,
                        std::size_t keep, int maxDepth)
        : root_(root), position_(position), path_(path), keep_(keep), maxDepth_(maxDepth) {}

    bool null() { return value(nullptr) && elementEnded(); }
    bool boolean(bool v) { return value(v) && elementEnded(); }
    // The number's end is only known from the character after it, which the reader has taken already: no
    // jump can follow a number.
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
    bool string(json::string_t& v) { return value(std::move(v)) && elementEnded(); }
    bool binary(json::binary_t& v) { return value(std::move(v)) && elementEnded(); }
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close() && elementEnded(); }
    bool end_array() { return close() && elementEnded(); }
    bool key(json::string_t& k) {
        if (skipped_ == 0) {
            key_ = std::move(k);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception& e) {
        message_ = e.what();
        return false;
    }

    const std::string& message() const { return message_; }

  private:
    struct Frame {
        json* node;
        // An object standing at the first (depth) members of the path.
        bool onPath;
        // The array at the whole path, and how many of its elements came so far.
        bool cut;
        std::size_t elements;
    };

    // Where the next value goes, and whether it stands on the path or is the array to cut; none when the
    // value is skipped.
    json* next(bool& onPath, bool& cut) {
        if (stack_.empty()) {
            onPath = true;
            cut = path_.empty();
            return &root_;
        }
        Frame& parent = stack_.back();
        if (parent.node->is_object()) {
            const std::size_t level = stack_.size() - 1;
            onPath = parent.onPath && level < path_.size() && key_ == path_[level];
            cut = onPath && level + 1 == path_.size();
            return &(*parent.node)[key_];
        }
        onPath = false;
        cut = false;
        if (parent.cut && parent.elements++ >= keep_) {
            return nullptr;
        }
        parent.node->push_back(nullptr);
        return &parent.node->back();
    }

    template <class V>
    bool value(V&& v) {
        if (skipped_ > 0) {
            return true;
        }
        bool onPath = false;
        bool cut = false;
        if (json* slot = next(onPath, cut)) {
            *slot = json(std::forward<V>(v));
        }
        return true;
    }

    bool open(json::value_t type) {
        if (static_cast<int>(stack_.size() + skipped_) >= maxDepth_) {
            return tooDeep();
        }
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        bool onPath = false;
        bool cut = false;
        json* slot = next(onPath, cut);
        if (!slot) {
            skipped_ = 1;
            return true;
        }
        *slot = json(type);
        const bool isObject = type == json::value_t::object;
        stack_.push_back(Frame{slot, isObject && onPath, !isObject && cut, 0});
        return true;
    }

    bool close() {
        if (skipped_ > 0) {
            --skipped_;
        } else {
            stack_.pop_back();
        }
        return true;
    }

    // After a value has ended: when it was an element of the cut array and every element still to come is
    // to be dropped, the reading moves on to the array's closing bracket.
    bool elementEnded() {
        if (skipped_ > 0 || stack_.empty() || !stack_.back().cut || stack_.back().elements < keep_) {
            return true;
        }
        int depth = 0;
        const char* at = position_.at;
        while (at < position_.end) {
            const char c = *at;
            if (c == '"') {
                ++at;
                while (at < position_.end && *at != '"') {
                    at += *at == '\\' && at + 1 < position_.end ? 2 : 1;
                }
            } else if (c == '[' || c == '{') {
                if (static_cast<int>(stack_.size()) + ++depth > maxDepth_) {
                    return tooDeep();
                }
            } else if (c == ']' || c == '}') {
                if (depth == 0) {
                    break;
                }
                --depth;
            }
            ++at;
        }
        // The parser reads on from the bracket; a text that ends first is refused by it.
        position_.at = std::min(at, position_.end);
        return true;
    }

    bool tooDeep() {
        message_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
        return false;
    }

    json& root_;
    ReadPosition& position_;
    const std::vector<std::string>& path_;
    const std::size_t keep_;
    const int maxDepth_;
    // The open containers being built; a pointer stays valid as only the innermost one grows.
    std::vector<Frame> stack_;
    // Open containers inside a skipped element, itself included.
    std::size_t skipped_ = 0;
    json::string_t key_;
    std::string message_;
};

}  // namespace

bool JSONSerialization::JSONObjectWithDataKeepingFirst(std::string_view text, nlohmann::json& out,
                                                       const std::vector<std::string>& path, std::size_t keep,
                                                       std::shared_ptr<Error>* error) {
    nlohmann::json parsed;
    ReadPosition position{text.data(), text.data() + text.size()};
    KeepingFirstBuilder builder(parsed, position, path, keep, kMaxDepth);
    if (!nlohmann::json::sax_parse(ReadIterator(&position, false), ReadIterator(&position, true), &builder)) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            "The data couldn\u2019t be read: " + builder.message());
        }
        return false;
    }
    out = std::move(parsed);
    return true;
}

bool JSONSerialization::JSONObjectWithData(std::string_view text, nlohmann::json& out,
                                           std::shared_ptr<Error>* error, bool requireContainer) {
    if (nestsDeeperThan(text, kMaxDepth)) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            "The data couldn\u2019t be read: nested deeper than " +
                                                std::to_string(kMaxDepth) + " levels");
        }
        return false;
    }
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            std::string("The data couldn\u2019t be read: ") + e.what());
        }
        return false;
    }
    if (requireContainer && !parsed.is_object() && !parsed.is_array()) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            "JSON text did not start with array or object");
        }
        return false;
    }
    out = std::move(parsed);
    return true;
}

std::string JSONSerialization::dataWithJSONObject(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JSONSerialization::prettyDataWithJSONObject(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
