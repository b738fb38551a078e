#include "platform/foundation/PropertyListSerialization.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/UTF8.h"

namespace {
// Property-list dates count from 2001-01-01; ours from 1970-01-01.
constexpr double kReferenceDateOffset = 978307200.0;
// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxPlistDepth = 512;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

bool toJson(plist_t node, nlohmann::json& out, int depth) {
    if (depth > kMaxPlistDepth) {
        return false;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            out = nlohmann::json::object();
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iter, &key, &value);
                if (!value) {
                    std::free(key);
                    break;
                }
                nlohmann::json child;
                ok = toJson(value, child, depth + 1);
                if (ok) {
                    out[key ? key : ""] = std::move(child);
                }
                std::free(key);
                if (!ok) {
                    break;
                }
            }
            std::free(iter);
            return ok;
        }
        case PLIST_ARRAY: {
            out = nlohmann::json::array();
            uint32_t size = plist_array_get_size(node);
            for (uint32_t i = 0; i < size; ++i) {
                nlohmann::json child;
                if (!toJson(plist_array_get_item(node, i), child, depth + 1)) {
                    return false;
                }
                out.push_back(std::move(child));
            }
            return true;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* text = nullptr;
            if (plist_get_node_type(node) == PLIST_STRING) {
                plist_get_string_val(node, &text);
            } else {
                plist_get_key_val(node, &text);
            }
            out = text ? std::string(text) : std::string();
            std::free(text);
            return true;
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            out = value != 0;
            return true;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // The library keeps negative integers as their two's complement.
            out = static_cast<int64_t>(value);
            return true;
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            out = value;
            return true;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            out = value;
            return true;
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            out = kReferenceDateOffset + sec + usec / 1e6;
            return true;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            out = base64Encode(std::string_view(bytes ? bytes : "", bytes ? length : 0));
            std::free(bytes);
            return true;
        }
        default:
            return false;
    }
}

plist_t fromJson(const nlohmann::json& value, int depth) {
    if (depth > kMaxPlistDepth) {
        return nullptr;
    }
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [key, child] : value.items()) {
                plist_t node = fromJson(child, depth + 1);
                if (!node) {
                    return nullptr;
                }
                plist_dict_set_item(dict.get(), replacingInvalidUTF8(key).c_str(), node);
            }
            return dict.release();
        }
        case nlohmann::json::value_t::array: {
            PlistPtr array(plist_new_array());
            for (const auto& child : value) {
                plist_t node = fromJson(child, depth + 1);
                if (!node) {
                    return nullptr;
                }
                plist_array_append_item(array.get(), node);
            }
            return array.release();
        }
        case nlohmann::json::value_t::string:
            // The binary form stores text as UTF-16, which ill-formed bytes cannot become; they are written
            // replaced, as the other writers do, so that what is written always reads back.
            return plist_new_string(replacingInvalidUTF8(value.get_ref<const std::string&>()).c_str());
        case nlohmann::json::value_t::boolean:
            return plist_new_bool(value.get<bool>() ? 1 : 0);
        case nlohmann::json::value_t::number_integer:
            return plist_new_uint(static_cast<uint64_t>(value.get<int64_t>()));
        case nlohmann::json::value_t::number_unsigned:
            return plist_new_uint(value.get<uint64_t>());
        case nlohmann::json::value_t::number_float:
            return plist_new_real(value.get<double>());
        case nlohmann::json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        default:
            return nullptr;
    }
}

std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The object table of a binary property list, read without trusting it: every offset, length and reference
// is checked against the data.
class BinaryPlistTable {
  public:
    explicit BinaryPlistTable(std::string_view data) : data_(data) {
        constexpr std::size_t kTrailer = 32;
        if (data.size() < kHeader + kTrailer) {
            return;
        }
        const std::size_t trailer = data.size() - kTrailer;
        offsetSize_ = static_cast<unsigned char>(data[trailer + 6]);
        refSize_ = static_cast<unsigned char>(data[trailer + 7]);
        count_ = readBigEndian(data, trailer + 8, 8);
        top_ = readBigEndian(data, trailer + 16, 8);
        table_ = readBigEndian(data, trailer + 24, 8);
        valid_ = offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 &&
                 table_ >= kHeader && table_ <= trailer && count_ <= (trailer - table_) / offsetSize_ &&
                 top_ < count_;
    }

    bool valid() const { return valid_; }
    std::uint64_t count() const { return count_; }
    std::uint64_t top() const { return top_; }

    // An object's type (the high half of its marker), its length (elements, or UTF-16 units for type 6)
    // and where its content starts; false when any of it lies outside the object area.
    bool object(std::uint64_t index, unsigned& type, std::uint64_t& length, std::uint64_t& content) const {
        std::uint64_t at = readBigEndian(data_, table_ + index * offsetSize_, offsetSize_);
        if (at < kHeader || at >= table_) {
            return false;
        }
        auto marker = static_cast<unsigned char>(data_[at]);
        type = marker >> 4;
        length = marker & 0x0F;
        content = at + 1;
        if (length == 0x0F &&
            (type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xC || type == 0xD)) {
            // The length follows as an integer object of 1, 2, 4 or 8 bytes.
            if (content >= table_) {
                return false;
            }
            auto lengthMarker = static_cast<unsigned char>(data_[content]);
            std::size_t width = std::size_t{1} << (lengthMarker & 0x0F);
            if (lengthMarker >> 4 != 0x1 || width > 8 || content + 1 + width > table_) {
                return false;
            }
            length = readBigEndian(data_, content + 1, width);
            content += 1 + width;
        }
        return true;
    }

    // The objects a container refers to (arrays and sets: their elements; dictionaries: keys then values).
    bool references(unsigned type, std::uint64_t length, std::uint64_t content,
                    std::vector<std::uint64_t>& out) const {
        out.clear();
        if (type != 0xA && type != 0xC && type != 0xD) {
            return true;
        }
        std::uint64_t refs = type == 0xD ? length * 2 : length;
        if (length > table_ || refs > (table_ - content) / refSize_) {
            return false;
        }
        out.reserve(refs);
        for (std::uint64_t i = 0; i < refs; ++i) {
            std::uint64_t ref = readBigEndian(data_, content + i * refSize_, refSize_);
            if (ref >= count_) {
                return false;
            }
            out.push_back(ref);
        }
        return true;
    }

    bool utf16HoldsNul(std::uint64_t units, std::uint64_t content) const {
        for (std::uint64_t u = 0; u < units; ++u) {
            if (data_[content + 2 * u] == 0 && data_[content + 2 * u + 1] == 0) {
                return true;
            }
        }
        return false;
    }
    bool fits(std::uint64_t bytes, std::uint64_t content) const { return bytes <= table_ - content; }

  private:
    static constexpr std::size_t kHeader = 8;
    std::string_view data_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t table_ = 0;
    bool valid_ = false;
};

// Checks a binary property list before the library reads it. The library stops the process on a UTF-16
// string (value or key) holding U+0000 and reads nested containers recursively, so such strings, nesting
// deeper than kMaxPlistDepth, reference cycles and tables pointing outside the data are refused here.
bool binaryPlistIsSafe(std::string_view data) {
    BinaryPlistTable table(data);
    if (!table.valid()) {
        return false;
    }
    for (std::uint64_t i = 0; i < table.count(); ++i) {
        unsigned type = 0;
        std::uint64_t length = 0;
        std::uint64_t content = 0;
        if (!table.object(i, type, length, content)) {
            return false;
        }
        if (type == 0x6 && (length > std::numeric_limits<std::uint64_t>::max() / 2 ||
                            !table.fits(length * 2, content) || table.utf16HoldsNul(length, content))) {
            return false;
        }
    }
    // Depth first from the top object; a container reached again while open is a cycle. An object reached
    // again once done adds its height below the current depth.
    enum : unsigned char { Unseen, Open, Done };
    std::vector<unsigned char> state(table.count(), Unseen);
    std::vector<std::uint32_t> height(table.count(), 0);
    struct Frame {
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        std::uint64_t index = 0;
        std::uint32_t below = 0;
    };
    const std::size_t limit = static_cast<std::size_t>(kMaxPlistDepth) + 1;
    std::vector<Frame> stack;
    auto open = [&](std::uint64_t index) {
        unsigned type = 0;
        std::uint64_t length = 0;
        std::uint64_t content = 0;
        Frame frame;
        frame.index = index;
        if (!table.object(index, type, length, content) ||
            !table.references(type, length, content, frame.children)) {
            return false;
        }
        state[index] = Open;
        stack.push_back(std::move(frame));
        return stack.size() <= limit;
    };
    if (!open(table.top())) {
        return false;
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            std::uint32_t own = frame.below + 1;
            state[frame.index] = Done;
            height[frame.index] = own;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().below = std::max(stack.back().below, own);
            }
            continue;
        }
        std::uint64_t child = frame.children[frame.next++];
        if (state[child] == Open) {
            return false;
        }
        if (state[child] == Done) {
            if (stack.size() + height[child] > limit) {
                return false;
            }
            frame.below = std::max(frame.below, height[child]);
        } else if (!open(child)) {
            return false;
        }
    }
    return true;
}

void setError(std::shared_ptr<Error>* error, long code, const char* text) {
    if (error) {
        *error = Error::withDescription(CocoaErrorDomain, code, text);
    }
}
}  // namespace

bool PropertyListSerialization::propertyListWithData(std::string_view data, nlohmann::json& out,
                                                     PropertyListFormat* format,
                                                     std::shared_ptr<Error>* error) {
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max()) {
        setError(error, CocoaErrorPropertyListRead,
                 "The data couldn\u2019t be read because it is empty or too large.");
        return false;
    }
    bool binary = data.substr(0, 8) == "bplist00";
    // XML cannot hold U+0000, and the library stops the process on a string or key that holds a raw NUL.
    bool safe = binary ? binaryPlistIsSafe(data) : data.find('\0') == std::string_view::npos;
    if (!safe) {
        setError(error, CocoaErrorPropertyListRead,
                 "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        return false;
    }
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    PlistPtr owned(root);
    nlohmann::json parsed;
    if (!root || !toJson(root, parsed, 0)) {
        setError(error, CocoaErrorPropertyListRead,
                 "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        return false;
    }
    if (format) {
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    }
    out = std::move(parsed);
    return true;
}

bool PropertyListSerialization::dataWithPropertyList(const nlohmann::json& value, PropertyListFormat format,
                                                     std::string& out, std::shared_ptr<Error>* error) {
    PlistPtr root(fromJson(value, 0));
    if (!root) {
        setError(error, CocoaErrorPropertyListWrite, "Property list invalid for format (null or too deep).");
        return false;
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::XML) {
        plist_to_xml(root.get(), &bytes, &length);
    } else {
        plist_to_bin(root.get(), &bytes, &length);
    }
    if (!bytes) {
        setError(error, CocoaErrorPropertyListWrite, "The property list could not be written.");
        return false;
    }
    out.assign(bytes, length);
    if (format == PropertyListFormat::XML) {
        plist_to_xml_free(bytes);
    } else {
        plist_to_bin_free(bytes);
    }
    return true;
}
