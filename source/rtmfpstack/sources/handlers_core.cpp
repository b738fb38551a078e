/*
 * Writes the log lines for handler failures and for wrong recycling of an element; each function
 * returns normally after logging, so its caller decides how to go on.
 */
#include <glog/logging.h>

#include "source/rtmfpstack/include/rtmfp_handlers_core.h"

namespace rtmfplib {

namespace handler_t {

void log_task_failure(const char* what) {
    LOG(INFO) << "Catch handler error, reason: " << what;
}

void log_exception_port_failure(const char* what) {
    LOG(ERROR) << "Catch handler error in exception handler! reason: " << what;
}

}  // namespace handler_t

namespace impl {

void report_foreign_recycle(bool alloced) {
    if (!alloced)
        LOG(ERROR) << "Assert failed: b_alloced Recycle an element not assigned by me";
    else
        LOG(ERROR) << "Assert failed: p == &obj";
}

}  // namespace impl
}  // namespace rtmfplib
