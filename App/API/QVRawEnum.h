#pragma once
// Reading and writing enumerations by raw value. An enumeration takes part by specialising QVEnumTraits
// with its cases in declaration order and their raw values (integers or texts).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// Specialise with: `using Raw = std::int64_t;` (or std::string_view) and
// `static constexpr std::array<std::pair<E, Raw>, N> cases{...};` in declaration order.
template <class E>
struct QVEnumTraits;

template <class E>
concept QVRawEnum = requires {
    typename QVEnumTraits<E>::Raw;
    QVEnumTraits<E>::cases;
};

template <class E>
concept QVEnumWithIntegerRaw = QVRawEnum<E> && std::is_same_v<typename QVEnumTraits<E>::Raw, std::int64_t>;

template <class E>
concept QVEnumWithTextRaw = QVRawEnum<E> && std::is_same_v<typename QVEnumTraits<E>::Raw, std::string_view>;

// The case whose raw value is `raw`, or none when no case has it.
template <QVRawEnum E>
std::optional<E> qvEnumFromRaw(typename QVEnumTraits<E>::Raw raw) {
    for (const auto& [value, caseRaw] : QVEnumTraits<E>::cases) {
        if (caseRaw == raw) {
            return value;
        }
    }
    return std::nullopt;
}

template <QVRawEnum E>
typename QVEnumTraits<E>::Raw qvRawValue(E value) {
    for (const auto& [caseValue, raw] : QVEnumTraits<E>::cases) {
        if (caseValue == value) {
            return raw;
        }
    }
    return QVEnumTraits<E>::cases.front().second;
}

// The hash of a case: its position in declaration order, starting at 0.
template <QVRawEnum E>
std::size_t qvEnumHash(E value) {
    const auto& cases = QVEnumTraits<E>::cases;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].first == value) {
            return i;
        }
    }
    return 0;
}
