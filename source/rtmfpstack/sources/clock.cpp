/*
 * Supplies one shared default clock, constructed on the first call.
 */
#include "source/rtmfpstack/sources/clock.h"

namespace rtmfplib::impl {

const clock& clock::system() {
    static const clock instance;
    return instance;
}

}  // namespace rtmfplib::impl
