#include "stream/StreamRegistration.h"

#include "App/QVShellRegistry.h"
#include "stream/QVJSParseRuleRequest.h"

void registerStream() {
    QVShellRegistry::shared().updateJSParseRule = [] {
        return std::shared_ptr<void>(QVJSParseRuleRequest::startRuleUpdate());
    };
}
