#include "Scenes/Stat/Serializable.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"

namespace {

// Base64 with a CR LF after every 64 characters but the last line's, as the platform's line option writes it.
std::string base64Lines(const std::string& bytes) {
    std::string flat = base64Encode(bytes);
    std::string lines;
    for (std::size_t at = 0; at < flat.size(); at += 64) {
        if (at > 0) {
            lines += "\r\n";
        }
        lines += flat.substr(at, 64);
    }
    return lines;
}

struct SerializableValueWriter {
    nlohmann::json operator()(const std::string& text) const { return text; }
    nlohmann::json operator()(const std::optional<std::string>& text) const {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    }
    nlohmann::json operator()(std::int64_t number) const { return number; }
    nlohmann::json operator()(double number) const { return number; }
    nlohmann::json operator()(bool flag) const { return flag; }
    nlohmann::json operator()(const Serializable::Data& data) const { return base64Lines(data.bytes); }
    nlohmann::json operator()(const Serializable::Date& date) const {
        return std::chrono::duration<double>(date.time_since_epoch()).count();
    }
    nlohmann::json operator()(const std::shared_ptr<const Serializable>& child) const {
        return child ? child->toDictionary() : nlohmann::json(nullptr);
    }
    nlohmann::json operator()(const Serializable::Children& children) const {
        auto list = nlohmann::json::array();
        for (const auto& child : children) {
            list.push_back(child ? child->toDictionary() : nlohmann::json(nullptr));
        }
        return list;
    }
};

}  // namespace

nlohmann::json Serializable::toDictionary() const {
    auto dictionary = nlohmann::json::object();
    for (const auto& [name, value] : fields()) {
        dictionary[std::string(name)] = std::visit(SerializableValueWriter{}, value);
    }
    return dictionary;
}

std::optional<std::string> Serializable::toJson() const {
    try {
        return toDictionary().dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> Serializable::toJsonString(bool) const {
    return toJson();
}
