#pragma once
// The event record: one event of an app (id, push id, result, properties); reported whole every time.

#include <cstdint>
#include <string>

#include "tracker/Action.h"
#include "tracker/Version.h"

namespace orlis {

struct Event {
    int64_t timestamp = 0;
    std::string appId;
    Version appVer;
    std::string widgetId;
    std::string id;
    std::string pushId;
    int result = -1;
    std::string appRunId;
    PropertyMap props;

    Event();
    void initialise(const std::string& app, const std::string& runId, const Version& version,
                    const std::string& widget, const std::string& eventId);
    void setIdCode(int code);
    void setOperationMethod(int code) { props.emplace("op", operationNameFor(code)); }
    void addProp(const std::string& key, const std::string& value);
    void addPropCode(int code, const std::string& value);
    std::string appVersion() const { return appVer.reportText(); }

  private:
    static std::string operationNameFor(int code);
};

}  // namespace orlis
