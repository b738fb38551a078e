// The engine's text codecs on any bytes: percent-encoding and decoding, query strings, Base64 and hex.
// Encoding then decoding must give back the bytes; decoding any text must stay inside it.

#include <cstdint>
#include <string>

#include "engine/front/common/Base64.h"
#include "engine/front/common/Hex.h"
#include "engine/front/common/UrlCodec.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(engine_codecs) {
    fuzz::FuzzInput input(data, size);
    uint8_t options = input.byte();
    std::string bytes = input.restText();

    fuzz::require(core::common::urlDecode(core::common::urlEncode(bytes)) == bytes,
                  "percent-encoding reads back");
    fuzz::require(core::common::urlDecode(bytes).size() <= bytes.size(), "decoding never grows the text");
    core::common::escapeQueryValue(bytes);

    core::common::QueryMap query;
    core::common::parseQueryString(bytes, query, (options & 1) != 0 ? ';' : '&', '=', (options & 2) != 0,
                                   (options & 4) != 0, (options & 8) != 0);

    fuzz::require(core::common::base64Decode(core::common::base64Encode(bytes)) == bytes,
                  "Base64 reads back");
    std::string decoded = core::common::base64Decode(bytes);
    fuzz::require(decoded.size() <= bytes.size(), "Base64 decoding shrinks the text");

    std::string hex = core::common::hexEncode(bytes.data(), bytes.size(), (options & 16) != 0);
    fuzz::require(hex.size() == 2 * bytes.size(), "two hex digits a byte");
    return 0;
}
