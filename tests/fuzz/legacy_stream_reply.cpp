// The older play-address reply as the play-address service may send it, once deciphered: read as the
// three layouts in turn, it gives at most one model, a model comes without an error, and the addresses a
// video-list entry carries in base64 come out as well-formed UTF-8 whatever bytes they decode to.
// Input: the deciphered reply text.

#include <any>
#include <memory>
#include <string>

#include "platform/foundation/UTF8.h"
#include "stream/QVExternalStreamResponse.h"
#include "stream/QVNetsStreamResponse.h"
#include "stream/QVStreamURLRequest.h"
#include "stream/ZMOrvuStreamRequestItem.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(legacy_stream_reply) {
    fuzz::FuzzInput input(data, size);
    auto [model, error] = QVStreamURLRequest::readReply(input.restText());
    if (!model.has_value()) {
        return 0;
    }
    fuzz::require(!error, "a model comes without an error");
    if (auto* video = std::any_cast<std::shared_ptr<QVNetsVideoModel>>(&model)) {
        fuzz::require(*video != nullptr, "a video model is there");
        for (const auto* field :
             {&(*video)->mainURL, &(*video)->backURL1, &(*video)->backURL2, &(*video)->backURL3}) {
            fuzz::require(!*field || isValidUTF8(**field), "decoded addresses are UTF-8");
        }
        return 0;
    }
    bool known = std::any_cast<std::shared_ptr<ZMOrvuStreamRequestItem>>(&model) ||
                 std::any_cast<std::shared_ptr<QVExternalStreamModel>>(&model);
    fuzz::require(known, "the model is one of the three layouts'");
    return 0;
}
