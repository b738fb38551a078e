#include "platform/uikit/UIKitDiagnostics.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UIKitDiagnostics::Handler& currentHandler() {
    static UIKitDiagnostics::Handler handler;
    return handler;
}
}  // namespace

void UIKitDiagnostics::report(const std::string& message) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = currentHandler();
    }
    if (handler) {
        handler(message);
    } else {
        std::fprintf(stderr, "UIKit: %s\n", message.c_str());
    }
}

UIKitDiagnostics::Handler UIKitDiagnostics::setHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}
