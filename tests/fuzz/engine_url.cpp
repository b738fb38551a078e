// The engine's URL model and URL splitter, path normaliser and reference resolver on any text, as they
// meet addresses from playlists, redirects and the local API.
// Input: a reference, a NUL byte and a base URL it is resolved against.

#include <cctype>
#include <cstdint>
#include <string>

#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Url.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Whether some ":" of `text` is followed by the decimal `port` (blanks, a sign and leading zeros aside):
// a port read from a URL must be the one written there, never a wrapped or defaulted value.
bool writtenPort(const std::string& text, uint16_t port) {
    const std::string digits = std::to_string(port);
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        size_t at = text.find_first_not_of(" \t+0", colon + 1);
        if (at != std::string::npos && text.compare(at, digits.size(), digits) == 0 &&
            (at + digits.size() == text.size() ||
             !std::isdigit(static_cast<unsigned char>(text[at + digits.size()]))))
            return true;
    }
    return false;
}

}  // namespace

PALVUE_FUZZ_TARGET(engine_url) {
    fuzz::FuzzInput input(data, size);
    std::string reference = input.text();
    std::string base = input.restText();

    core::tarnel::Url url;
    if (url.parse(reference)) {
        if (url.port != 0)
            fuzz::require(writtenPort(reference, url.port), "the port is the one written");
        url.toString();
        url.encodedQuery();
        url.rawQuery();
    }

    std::string scheme, host, directory, path, fragment;
    uint16_t port = 0;
    core::common::QueryMap query;
    core::common::parseUrlFull(reference, scheme, host, port, directory, path, fragment, query, false);
    core::common::parseUrl(base, scheme, host, port, directory, path, true);

    std::string normalised = reference;
    core::common::normalizeUrlPath(normalised);
    std::string again = normalised;
    core::common::normalizeUrlPath(again);
    fuzz::require(again == normalised, "a normalised path stays as it is");

    core::common::resolveUrl(reference, base);
    return 0;
}
