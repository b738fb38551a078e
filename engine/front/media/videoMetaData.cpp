#include "engine/front/media/videoMetaData.h"

namespace core::media {

void videoMetaData::clear() {
    *this = videoMetaData();
}

}  // namespace core::media
