/*
 * Checks reference counts; the zero test precedes the decrement because an unsigned count would
 * wrap instead of going negative.
 */
#include "source/rtmfpstack/sources/counted_ptr.h"

#include <glog/logging.h>

namespace rtmfplib::collect {

void release_ref(uint32_t& cnt) {
    LOG_IF(FATAL, cnt == 0) << "Assert failed: cnt > 0";
    --cnt;
}

void check_released(uint32_t cnt) {
    if (cnt != 0)
        LOG(WARNING) << "A object released with reference count " << cnt;
}

}  // namespace rtmfplib::collect
