#pragma once
// The RTMFP stack logs every dropped chunk through glog; while fuzzing only its fatal checks may speak.
// Including this header is enough.

#include <glog/logging.h>

namespace fuzz {

inline const bool kQuietStackLog = [] {
    FLAGS_minloglevel = 3;
    return true;
}();

}  // namespace fuzz
