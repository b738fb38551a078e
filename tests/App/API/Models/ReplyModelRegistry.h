#pragma once
// Runs one reply model class through the mapper in every direction the program uses, so one table of
// fixtures covers all classes: what a fixture reads back as, what an empty object reads back as, and
// whether values of the wrong JSON kind are ignored.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVMapper.h"

struct ReplyModelCheck {
    nlohmann::json fromFixture;      // the fixture read into a model and written back
    nlohmann::json fromEmpty;        // an empty object read and written back
    bool roundTripEqual = false;     // the model read again from its own JSON text equals it
    bool emptyEqualsFresh = false;   // reading an empty object gives a freshly initialised model
    bool wrongKindsIgnored = false;  // every top-level value replaced by another kind reads as fresh
    bool hasDescription = false;     // the class offers a description text
    bool descriptionMatches = true;  // for classes with a description: it is the model's indented JSON
    bool nonObjectRejected = false;  // text that is not a JSON object gives no model
};

struct ReplyModelCase {
    std::string name;
    std::function<ReplyModelCheck(const nlohmann::json& fixture)> check;
};

std::vector<ReplyModelCase> replyModelCases();

// A value of another JSON kind than `value`, which no binding of `value`'s kind takes.
inline nlohmann::json otherKind(const nlohmann::json& value) {
    if (value.is_string()) {
        return nlohmann::json::array({1});
    }
    if (value.is_number() || value.is_boolean()) {
        return "not-a-number";
    }
    return "not-a-container";
}

template <class M>
ReplyModelCheck checkModel(const nlohmann::json& fixture) {
    ReplyModelCheck result;
    auto model = QVMapper<M>::fromObject(fixture);
    result.fromFixture = QVMapper<M>::toObject(*model);
    auto text = QVMapper<M>::toJSONString(*model);
    auto again = QVMapper<M>::fromJSONString(text);
    result.roundTripEqual = again && *again == *model;

    auto empty = QVMapper<M>::fromObject(nlohmann::json::object());
    result.fromEmpty = QVMapper<M>::toObject(*empty);
    result.emptyEqualsFresh = *empty == M();

    auto wrong = nlohmann::json::object();
    for (const auto& [key, value] : fixture.items()) {
        wrong[key] = otherKind(value);
    }
    result.wrongKindsIgnored = *QVMapper<M>::fromObject(wrong) == M();

    if constexpr (requires(const M& m) { m.description(); }) {
        result.hasDescription = true;
        auto description = model->description();
        bool indented = result.fromFixture.empty() || description.find('\n') != std::string::npos;
        result.descriptionMatches = indented && nlohmann::json::parse(description) == result.fromFixture;
    }
    result.nonObjectRejected = !QVMapper<M>::fromJSONString("[1]") && !QVMapper<M>::fromJSONString("{");
    return result;
}
