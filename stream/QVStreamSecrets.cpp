#include "stream/QVStreamSecrets.h"

#include "App/API/QVSettings.h"

namespace qv_stream_secrets {

namespace {
std::optional<std::string> sixteenBytes(const char* name) {
    auto value = QVSettings::value(name);
    if (!value || value->size() != 16) {
        return std::nullopt;
    }
    return value;
}
}  // namespace

std::string signSalt() {
    return QVSettings::value(kSignSalt).value_or("");
}

std::optional<std::string> replyKey() {
    return sixteenBytes(kReplyKey);
}

std::optional<std::string> legacyReplyKey() {
    return sixteenBytes(kLegacyReplyKey);
}

}  // namespace qv_stream_secrets
