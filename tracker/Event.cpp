#include "tracker/Event.h"

#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

Event::Event() : timestamp(nowMs()) {}

void Event::initialise(const std::string& app, const std::string& runId, const Version& version,
                       const std::string& widget, const std::string& eventId) {
    appId = app;
    appRunId = runId;
    appVer = version;
    widgetId = widget;
    id = eventId;
}

void Event::setIdCode(int code) {
    id = eventIdName(code);
}

std::string Event::operationNameFor(int code) {
    return operationName(code);
}

void Event::addProp(const std::string& key, const std::string& value) {
    addRecordProp(props, key, value);
}

void Event::addPropCode(int code, const std::string& value) {
    addRecordPropCode(props, code, value);
}

}  // namespace orlis
