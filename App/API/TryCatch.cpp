#include "App/API/TryCatch.h"

void TryCatch::tryCatchFinally(const std::function<void()>& tryBlock,
                               const std::function<void(const Exception&)>& catchBlock,
                               const std::function<void()>& finallyBlock) {
    // The final block runs however the others end, also when the catch block raises in its turn.
    try {
        try {
            if (tryBlock) {
                tryBlock();
            }
        } catch (const Exception& exception) {
            if (catchBlock) {
                catchBlock(exception);
            }
        }
    } catch (...) {
        if (finallyBlock) {
            finallyBlock();
        }
        throw;
    }
    if (finallyBlock) {
        finallyBlock();
    }
}

void TryCatch::throwString(const std::string& text) {
    throw Exception(text, text);
}

void TryCatch::throwException(const Exception& exception) {
    throw exception;
}
