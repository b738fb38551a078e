#pragma once
// The widget record: one widget of an app and its properties; reported whole every time.

#include <cstdint>
#include <string>

#include "tracker/Action.h"
#include "tracker/TrackerTables.h"
#include "tracker/Version.h"

namespace orlis {

struct Widget {
    int64_t timestamp = 0;
    std::string appId;
    std::string appRunId;
    Version appVer;
    std::string id;
    PropertyMap props;

    void initialise(const std::string& app, const std::string& runId, const Version& version,
                    const std::string& widget);
    void addProp(const std::string& key, const std::string& value) { addRecordProp(props, key, value); }
    void addPropCode(int code, const std::string& value) { addRecordPropCode(props, code, value); }
    std::string appVersion() const { return appVer.reportText(); }
    // The version a record created from this widget carries: the numbers and build, never the text.
    Version versionForChildren() const;
};

}  // namespace orlis
