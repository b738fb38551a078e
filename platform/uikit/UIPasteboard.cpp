/*
 * Creates the one shared pasteboard on first use and returns it by reference.
 */
#include "platform/uikit/UIPasteboard.h"

UIPasteboard& UIPasteboard::generalPasteboard() {
    static UIPasteboard pasteboard;
    return pasteboard;
}
