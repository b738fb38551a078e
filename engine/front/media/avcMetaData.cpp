#include "engine/front/media/avcMetaData.h"

namespace core::media {

bool avcMetaData::parse(const void* data, size_t size) {
    lib::ByteCursor cursor(data, size);
    return record.parse(cursor);
}

void avcMetaData::clear() {
    videoMetaData::clear();
    record.clear();
}

}  // namespace core::media
