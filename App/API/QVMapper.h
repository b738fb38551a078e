#pragma once
// The JSON-to-object mapper: reads a model class from JSON text, a JSON object or any JSON value through
// the class's key table, and writes a model back to a JSON object or text. It keeps no state.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"
#include "platform/foundation/JSONSerialization.h"

template <QVMappable M>
class QVMapper {
  public:
    // The model read from JSON text, or none when the text is not a JSON object or nests deeper than
    // JSONSerialization::kMaxDepth (models are read recursively).
    static std::shared_ptr<M> fromJSONString(std::string_view text) {
        nlohmann::json parsed;
        if (!JSONSerialization::JSONObjectWithData(text, parsed) || !parsed.is_object()) {
            return nullptr;
        }
        return fromObject(parsed);
    }

    // The model read from a JSON object (a value of another kind gives a model with all defaults).
    static std::shared_ptr<M> fromObject(const nlohmann::json& object) {
        auto model = std::make_shared<M>();
        M::keyTable().read(*model, object);
        return model;
    }

    // The model when the value is a JSON object, else none.
    static std::shared_ptr<M> fromValue(const nlohmann::json* value) {
        if (!value || !value->is_object()) {
            return nullptr;
        }
        return fromObject(*value);
    }

    // Fills an existing model: its fields keep what they hold where the JSON has no usable value.
    static void map(M& model, const nlohmann::json& object) { M::keyTable().read(model, object); }

    static nlohmann::json toObject(const M& model) {
        auto out = nlohmann::json::object();
        M::keyTable().write(model, out);
        return out;
    }

    // The model as JSON text, compact or indented. Ill-formed UTF-8 in its texts is written as U+FFFD, so
    // the rest of the model is still written.
    static std::string toJSONString(const M& model, bool indented = false) {
        return toObject(model).dump(indented ? 4 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // The description of the models that have one: the indented JSON text.
    static std::string description(const M& model) { return toJSONString(model, true); }
};
