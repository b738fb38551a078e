#include "engine/front/media/lib/ts/StreamType.h"

namespace core::media::lib::ts {

int streamTypeOf(const std::string& codecName) {
    if (codecName == "avc1") {
        return 0x1B;
    }
    if (codecName == "mp4a") {
        return 0x0F;
    }
    if (codecName == "hevc") {
        return 0x24;
    }
    return 0;
}

}  // namespace core::media::lib::ts
