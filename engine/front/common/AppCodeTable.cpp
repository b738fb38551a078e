#include "engine/front/common/AppCodeTable.h"

#include <cstdint>
#include <utility>

namespace core::common {

namespace {

constexpr int kRounds = 3;
constexpr uint8_t kFirstConstant = 0x2B;
constexpr uint8_t kSecondConstant = 0x11;

uint8_t keyByte(const std::string& key, size_t i) {
    return key.empty() ? 0 : static_cast<uint8_t>(key[i % key.size()]);
}

}  // namespace

AppCodeTable::AppCodeTable(std::string label, std::string key, std::map<std::string, std::string> values)
    : label_(std::move(label)), key_(std::move(key)), values_(std::move(values)) {}

AppCodeTable AppCodeTable::fromPlainValues(const std::string& label, const std::string& key,
                                           const std::map<std::string, std::string>& plainValues) {
    std::map<std::string, std::string> scrambled;
    for (const auto& [code, value] : plainValues) {
        scrambled.emplace(code, scramble(value, key));
    }
    return AppCodeTable(label, key, std::move(scrambled));
}

std::string AppCodeTable::lookup(const std::string& code) const {
    auto found = values_.find(code);
    return found == values_.end() ? std::string() : unscramble(found->second, key_);
}

std::string AppCodeTable::scramble(const std::string& plain, const std::string& key) {
    std::string out = plain;
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(out[i]);
        for (int round = 0; round < kRounds; ++round) {
            b = static_cast<uint8_t>(((static_cast<uint8_t>(b + kSecondConstant)) ^ keyByte(key, i)) +
                                     kFirstConstant);
        }
        out[i] = static_cast<char>(b);
    }
    return out;
}

std::string AppCodeTable::unscramble(const std::string& scrambled, const std::string& key) {
    std::string out = scrambled;
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(out[i]);
        for (int round = 0; round < kRounds; ++round) {
            b = static_cast<uint8_t>((static_cast<uint8_t>(b - kFirstConstant) ^ keyByte(key, i)) -
                                     kSecondConstant);
        }
        out[i] = static_cast<char>(b);
    }
    return out;
}

}  // namespace core::common
