#include "engine/tools/mp4/ListHandler.h"

#include <system_error>

#include "engine/front/common/Log.h"

namespace tools::mp4tool {

using core::common::Log;

ListHandler::ListHandler(ConvertListener* listener) : listener(listener) {}

ListHandler::~ListHandler() {
    stop();
    if (worker.joinable()) {
        // Destroyed on its own worker: the thread cannot wait for itself, so it is let go.
        worker.detach();
    }
}

bool ListHandler::stop() {
    stopped.store(true, std::memory_order_relaxed);
    return join();
}

bool ListHandler::join() {
    if (!worker.joinable()) {
        return false;
    }
    try {
        worker.join();
    } catch (const std::exception& e) {
        Log::error("tools::mp4tool::ListHandler(%d)::Stop stl exception(%s) break", __LINE__, e.what());
        return false;
    } catch (...) {
        Log::error("tools::mp4tool::ListHandler(%d)::Stop unknown exception break", __LINE__);
        return false;
    }
    return true;
}

}  // namespace tools::mp4tool
