/*
 * Formats an index path as text: section 1, row 4 gives "{1, 4}".
 */
#include "platform/uikit/NSIndexPath.h"

std::string NSIndexPath::description() const {
    return "{" + std::to_string(section_) + ", " + std::to_string(row_) + "}";
}
