#pragma once
// The key table of a reply model: declared once per model class, it binds each field to a JSON key or
// dotted key path ("data.feeds") and runs both ways, JSON to model and model to JSON.
//
//   struct QVGetIndexRequest_Item {
//       std::optional<std::string> status;
//       std::shared_ptr<QVGetIndexRequest_Item_Item> item;
//       static const QVKeyTable<QVGetIndexRequest_Item>& keyTable() {
//           static const auto table = QVKeyTable<QVGetIndexRequest_Item>()
//                                         .bind("status", &QVGetIndexRequest_Item::status)
//                                         .bind("item", &QVGetIndexRequest_Item::item);
//           return table;
//       }
//   };
//
// The binding follows from the member's type (QVJSONKind): a plain member is a defaulted field that keeps
// its default unless the JSON value is of its kind; a std::optional member (or a std::shared_ptr to a
// model) holds no value until one is taken and is written only when it holds one. A transform (a class
// with `Object`, transformFromJSON and transformToJSON) replaces the kind rule for one binding. A subclass
// table starts with inherit(Base::keyTable()) so the base's bindings run first.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVJSONKind.h"

// A value transform: turns a JSON value into the field's value (or none) and back.
template <class T>
concept QVTransformType = requires(const T& t, const nlohmann::json& j, const typename T::Object& o) {
    { t.transformFromJSON(j) } -> std::convertible_to<std::optional<typename T::Object>>;
    { t.transformToJSON(o) } -> std::convertible_to<nlohmann::json>;
};

namespace qv_keypath {

// The value at a dotted key path, or null when a member on the way is missing or not an object.
inline const nlohmann::json* find(const nlohmann::json& root, const std::string& path) {
    const nlohmann::json* node = &root;
    std::size_t start = 0;
    for (;;) {
        if (!node->is_object()) {
            return nullptr;
        }
        auto dot = path.find('.', start);
        auto key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        auto it = node->find(key);
        if (it == node->end()) {
            return nullptr;
        }
        node = &*it;
        if (dot == std::string::npos) {
            return node;
        }
        start = dot + 1;
    }
}

// Stores `value` at a dotted key path, making the objects on the way (replacing non-objects).
inline void put(nlohmann::json& root, const std::string& path, nlohmann::json value) {
    nlohmann::json* node = &root;
    std::size_t start = 0;
    for (;;) {
        if (!node->is_object()) {
            *node = nlohmann::json::object();
        }
        auto dot = path.find('.', start);
        if (dot == std::string::npos) {
            (*node)[path.substr(start)] = std::move(value);
            return;
        }
        node = &(*node)[path.substr(start, dot - start)];
        start = dot + 1;
    }
}

}  // namespace qv_keypath

template <class M>
class QVKeyTable {
  public:
    struct Binding {
        std::string keyPath;
        std::function<void(M&, const nlohmann::json&)> read;   // given the value found at keyPath
        std::function<void(const M&, nlohmann::json&)> write;  // given the whole object being built
    };

    // A field read and written by its kind (see QVJSONKind).
    template <class T>
    QVKeyTable& bind(std::string keyPath, T M::*member) {
        if constexpr (isOptional<T>::value) {
            using V = typename T::value_type;
            add(
                std::move(keyPath),
                [member](M& m, const nlohmann::json& v) {
                    if (auto taken = QVJSONKind<V>::take(v)) {
                        m.*member = std::move(*taken);
                    }
                },
                [member](const M& m) -> std::optional<nlohmann::json> {
                    if (!(m.*member)) {
                        return std::nullopt;
                    }
                    return QVJSONKind<V>::put(*(m.*member));
                });
        } else {
            add(
                std::move(keyPath),
                [member](M& m, const nlohmann::json& v) {
                    if (auto taken = QVJSONKind<T>::take(v)) {
                        m.*member = std::move(*taken);
                    }
                },
                [member](const M& m) -> std::optional<nlohmann::json> {
                    if constexpr (isSharedPtr<T>::value) {
                        if (!(m.*member)) {
                            return std::nullopt;
                        }
                    }
                    return QVJSONKind<T>::put(m.*member);
                });
        }
        return *this;
    }

    // A field read and written through a transform. No value from the transform leaves a defaulted
    // field unchanged and an optional field empty.
    template <class T, QVTransformType Transform>
    QVKeyTable& bind(std::string keyPath, T M::*member, Transform transform) {
        if constexpr (isOptional<T>::value) {
            add(
                std::move(keyPath),
                [member, transform](M& m, const nlohmann::json& v) {
                    m.*member = transform.transformFromJSON(v);
                },
                [member, transform](const M& m) -> std::optional<nlohmann::json> {
                    if (!(m.*member)) {
                        return std::nullopt;
                    }
                    return transform.transformToJSON(*(m.*member));
                });
        } else {
            add(
                std::move(keyPath),
                [member, transform](M& m, const nlohmann::json& v) {
                    if (auto taken = transform.transformFromJSON(v)) {
                        m.*member = std::move(*taken);
                    }
                },
                [member, transform](const M& m) -> std::optional<nlohmann::json> {
                    return transform.transformToJSON(m.*member);
                });
        }
        return *this;
    }

    // Runs the bindings of a base class first, on the base part of this class.
    template <class Base>
    requires std::is_base_of_v<Base, M> QVKeyTable& inherit(const QVKeyTable<Base>& base) {
        for (const auto& b : base.bindings()) {
            bindings_.push_back(Binding{
                b.keyPath, [read = b.read](M& m, const nlohmann::json& v) { read(static_cast<Base&>(m), v); },
                [write = b.write](const M& m, nlohmann::json& out) {
                    write(static_cast<const Base&>(m), out);
                }});
        }
        return *this;
    }

    // Fills `model` from a JSON object; a binding that finds no usable value leaves its field as it is.
    void read(M& model, const nlohmann::json& object) const {
        for (const auto& b : bindings_) {
            if (const auto* value = qv_keypath::find(object, b.keyPath)) {
                b.read(model, *value);
            }
        }
    }

    // Adds the model's keys (or nested paths) to `object`.
    void write(const M& model, nlohmann::json& object) const {
        for (const auto& b : bindings_) {
            b.write(model, object);
        }
    }

    const std::vector<Binding>& bindings() const { return bindings_; }

  private:
    template <class T>
    struct isOptional : std::false_type {};
    template <class T>
    struct isOptional<std::optional<T>> : std::true_type {};
    template <class T>
    struct isSharedPtr : std::false_type {};
    template <class T>
    struct isSharedPtr<std::shared_ptr<T>> : std::true_type {};

    void add(std::string keyPath, std::function<void(M&, const nlohmann::json&)> read,
             std::function<std::optional<nlohmann::json>(const M&)> value) {
        auto path = keyPath;
        bindings_.push_back(Binding{std::move(keyPath), std::move(read),
                                    [path, value = std::move(value)](const M& m, nlohmann::json& out) {
                                        if (auto v = value(m)) {
                                            qv_keypath::put(out, path, std::move(*v));
                                        }
                                    }});
    }

    std::vector<Binding> bindings_;
};
