#include "platform/foundation/RegularExpression.h"

#include <iterator>
#include <regex>

struct RegularExpression::Impl {
    std::regex regex;
};

namespace {
bool tooLong(const std::string& text) {
    return text.size() > RegularExpression::kMaxTextLength;
}
}  // namespace

RegularExpression::RegularExpression(const std::string& pattern, bool caseInsensitive) {
    auto flags = std::regex::ECMAScript;
    if (caseInsensitive) {
        flags |= std::regex::icase;
    }
    try {
        impl_ = std::make_unique<Impl>(Impl{std::regex(pattern, flags)});
    } catch (const std::regex_error&) {
        impl_.reset();
    }
}

RegularExpression::~RegularExpression() = default;
RegularExpression::RegularExpression(RegularExpression&&) noexcept = default;
RegularExpression& RegularExpression::operator=(RegularExpression&&) noexcept = default;

bool RegularExpression::matches(const std::string& text) const {
    return impl_ && !tooLong(text) && std::regex_match(text, impl_->regex);
}

bool RegularExpression::search(const std::string& text) const {
    return impl_ && !tooLong(text) && std::regex_search(text, impl_->regex);
}

std::optional<std::vector<std::string>> RegularExpression::firstMatch(const std::string& text) const {
    std::smatch match;
    if (!impl_ || tooLong(text) || !std::regex_search(text, match, impl_->regex)) {
        return std::nullopt;
    }
    std::vector<std::string> groups;
    for (const auto& group : match) {
        groups.push_back(group.matched ? group.str() : std::string());
    }
    return groups;
}

std::size_t RegularExpression::numberOfMatches(const std::string& text) const {
    if (!impl_ || tooLong(text)) {
        return 0;
    }
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), impl_->regex), std::sregex_iterator()));
}

std::string RegularExpression::stringByReplacingMatches(const std::string& text,
                                                        const std::string& replacement) const {
    if (!impl_ || tooLong(text)) {
        return text;
    }
    return std::regex_replace(text, impl_->regex, replacement);
}
