#include "engine/channels/base/LinkProtection.h"

#include <array>
#include <random>

#include "engine/front/common/Md5.h"

namespace logic::base {

namespace {

constexpr std::array<const char*, 5> kKeys = {"qlbv", "qldg", "qlst", "qlsv", "qltm"};

bool isStampKey(const std::string& parameter) {
    const size_t equals = parameter.find('=');
    const std::string name = parameter.substr(0, equals);
    for (const char* key : kKeys) {
        if (name == key)
            return true;
    }
    return false;
}

}  // namespace

std::string LinkProtection::stripKeys(const std::string& url) {
    const size_t question = url.find('?');
    if (question == std::string::npos)
        return url;
    const size_t hash = url.find('#', question);
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    const std::string query =
        url.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
    std::string kept;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string parameter = query.substr(start, end - start);
        if (!parameter.empty() && !isStampKey(parameter))
            kept += (kept.empty() ? "" : "&") + parameter;
        start = end + 1;
    }
    return url.substr(0, question) + (kept.empty() ? std::string() : "?" + kept) + fragment;
}

int32_t LinkProtection::protect(const std::string& url, int64_t serverTime, std::string& out) {
    if (!grantAll || url.empty())
        return 0;
    const std::string base = stripKeys(url);
    const size_t hash = base.find('#');
    const std::string head = hash == std::string::npos ? base : base.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : base.substr(hash);
    const std::string time = std::to_string(serverTime);
    const std::string digest = core::common::md5Hex(head + "|" + time + "|" + secret, false);
    out = head + (head.find('?') == std::string::npos ? "?" : "&") + "qlbv=" + version + "&qldg=" + digest +
          "&qlst=" + time + "&qlsv=" + version + "&qltm=" + time + fragment;
    return 1;
}

std::optional<std::string> LinkProtection::answerChallenge(const std::string& challenge, int32_t& number) {
    number = 0;
    if (!grantAll || challenge.empty())
        return std::nullopt;
    // A new number for every answer, so that no two answers of one challenge are alike.
    thread_local std::mt19937 generator{std::random_device{}()};
    number = std::uniform_int_distribution<int32_t>(1, INT32_MAX)(generator);
    return core::common::md5Hex(challenge + "|" + std::to_string(number) + "|" + secret, false);
}

}  // namespace logic::base
