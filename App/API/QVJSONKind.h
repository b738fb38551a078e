#pragma once
// How each kind of model field is taken from a JSON value and written back. There is no conversion
// between JSON kinds: a value of another kind is not taken, and the field keeps what it holds.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVRawEnum.h"

template <class M>
class QVKeyTable;

// A model class: default construction gives every field its default, keyTable() binds the fields.
template <class M>
concept QVMappable = std::is_default_constructible_v<M> && requires {
    { M::keyTable() } -> std::convertible_to<const QVKeyTable<M>&>;
};

// take(): the field value for a JSON value, or none when the value is of another kind.
// put(): the JSON value of a field value.
template <class T, class Enable = void>
struct QVJSONKind;

template <>
struct QVJSONKind<std::string> {
    static std::optional<std::string> take(const nlohmann::json& v) {
        if (!v.is_string()) {
            return std::nullopt;
        }
        return v.get<std::string>();
    }
    static nlohmann::json put(const std::string& value) { return value; }
};

template <class T>
struct QVJSONKind<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::optional<T> take(const nlohmann::json& v) {
        if (v.is_number_unsigned()) {
            auto n = v.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return std::nullopt;
            }
            return static_cast<T>(n);
        }
        if (v.is_number_integer()) {
            auto n = v.get<std::int64_t>();
            if constexpr (std::is_signed_v<T>) {
                if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    n > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
                    return std::nullopt;
                }
            } else if (n < 0) {
                return std::nullopt;
            }
            return static_cast<T>(n);
        }
        return std::nullopt;
    }
    static nlohmann::json put(T value) { return value; }
};

template <>
struct QVJSONKind<double> {
    static std::optional<double> take(const nlohmann::json& v) {
        if (!v.is_number()) {
            return std::nullopt;
        }
        return v.get<double>();
    }
    static nlohmann::json put(double value) { return value; }
};

template <>
struct QVJSONKind<bool> {
    static std::optional<bool> take(const nlohmann::json& v) {
        if (!v.is_boolean()) {
            return std::nullopt;
        }
        return v.get<bool>();
    }
    static nlohmann::json put(bool value) { return value; }
};

// A JSON object field: only an object is taken.
template <>
struct QVJSONKind<nlohmann::json> {
    static std::optional<nlohmann::json> take(const nlohmann::json& v) {
        if (!v.is_object()) {
            return std::nullopt;
        }
        return v;
    }
    static nlohmann::json put(const nlohmann::json& value) { return value; }
};

// A list of texts or of JSON objects: taken only when every element is of that kind.
template <class T>
struct QVJSONKind<std::vector<T>,
                  std::enable_if_t<std::is_same_v<T, std::string> || std::is_same_v<T, nlohmann::json>>> {
    static std::optional<std::vector<T>> take(const nlohmann::json& v) {
        if (!v.is_array()) {
            return std::nullopt;
        }
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& element : v) {
            auto item = QVJSONKind<T>::take(element);
            if (!item) {
                return std::nullopt;
            }
            out.push_back(std::move(*item));
        }
        return out;
    }
    static nlohmann::json put(const std::vector<T>& value) {
        auto out = nlohmann::json::array();
        for (const auto& element : value) {
            out.push_back(QVJSONKind<T>::put(element));
        }
        return out;
    }
};

// An enumeration: a JSON value equal to one case's raw value selects that case.
template <class E>
struct QVJSONKind<E, std::enable_if_t<QVRawEnum<E>>> {
    static std::optional<E> take(const nlohmann::json& v) {
        if constexpr (QVEnumWithIntegerRaw<E>) {
            auto raw = QVJSONKind<std::int64_t>::take(v);
            return raw ? qvEnumFromRaw<E>(*raw) : std::nullopt;
        } else {
            if (!v.is_string()) {
                return std::nullopt;
            }
            return qvEnumFromRaw<E>(v.get_ref<const std::string&>());
        }
    }
    static nlohmann::json put(E value) {
        if constexpr (QVEnumWithIntegerRaw<E>) {
            return qvRawValue(value);
        } else {
            return std::string(qvRawValue(value));
        }
    }
};

// A nested model: a JSON object is read into a new model of the field's class.
template <class N>
struct QVJSONKind<std::shared_ptr<N>, std::enable_if_t<QVMappable<N>>> {
    static std::optional<std::shared_ptr<N>> take(const nlohmann::json& v) {
        if (!v.is_object()) {
            return std::nullopt;
        }
        auto model = std::make_shared<N>();
        N::keyTable().read(*model, v);
        return model;
    }
    static nlohmann::json put(const std::shared_ptr<N>& value) {
        auto out = nlohmann::json::object();
        if (value) {
            N::keyTable().write(*value, out);
        }
        return out;
    }
};

// A list of models: one new model per object element, in array order; other elements are skipped.
template <class N>
struct QVJSONKind<std::vector<std::shared_ptr<N>>, std::enable_if_t<QVMappable<N>>> {
    static std::optional<std::vector<std::shared_ptr<N>>> take(const nlohmann::json& v) {
        if (!v.is_array()) {
            return std::nullopt;
        }
        std::vector<std::shared_ptr<N>> out;
        out.reserve(v.size());
        for (const auto& element : v) {
            if (auto model = QVJSONKind<std::shared_ptr<N>>::take(element)) {
                out.push_back(std::move(*model));
            }
        }
        return out;
    }
    static nlohmann::json put(const std::vector<std::shared_ptr<N>>& value) {
        auto out = nlohmann::json::array();
        for (const auto& element : value) {
            if (element) {
                out.push_back(QVJSONKind<std::shared_ptr<N>>::put(element));
            }
        }
        return out;
    }
};
