#pragma once
// Lets code without its own handler use the platform's exceptions: runs a block, hands a platform
// exception to a handler, always runs a final block, and lets any other exception through after it.

#include <functional>
#include <string>

#include "platform/foundation/Exception.h"

class TryCatch {
  public:
    static void tryCatchFinally(const std::function<void()>& tryBlock,
                                const std::function<void(const Exception&)>& catchBlock,
                                const std::function<void()>& finallyBlock);
    // Throws a platform exception whose name and reason are both `text`.
    [[noreturn]] static void throwString(const std::string& text);
    [[noreturn]] static void throwException(const Exception& exception);
};
