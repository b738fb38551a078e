#include "stream/QVOrvuStreamParser.h"

std::string playFailedMessage(const std::optional<URL>& url) {
    return "play " + (url ? url->absoluteString() : std::string("(null)")) + " failured";
}
