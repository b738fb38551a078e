/*
 * Gives callers one shared registry, created with empty entries on first use.
 */
#include "App/QVShellRegistry.h"

QVShellRegistry& QVShellRegistry::shared() {
    static QVShellRegistry registry;
    return registry;
}
