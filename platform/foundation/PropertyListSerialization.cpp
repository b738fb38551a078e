#include "platform/foundation/PropertyListSerialization.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Error.h"

namespace {
// Property-list dates count from 2001-01-01; ours from 1970-01-01.
constexpr double kReferenceDateOffset = 978307200.0;
// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 512;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

bool toJson(plist_t node, nlohmann::json& out, int depth) {
    if (depth > kMaxDepth) {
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
    if (depth > kMaxDepth) {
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
                plist_dict_set_item(dict.get(), key.c_str(), node);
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
            return plist_new_string(value.get_ref<const std::string&>().c_str());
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
