#include "tracker/Widget.h"

#include "tracker/TrackerUtil.h"

namespace orlis {

void Widget::initialise(const std::string& app, const std::string& runId, const Version& version,
                        const std::string& widget) {
    appId = app;
    appRunId = runId;
    appVer = version;
    id = widget;
    timestamp = nowMs();
}

Version Widget::versionForChildren() const {
    Version version;
    version.major = appVer.major;
    version.minor = appVer.minor;
    version.patch = appVer.patch;
    version.build = appVer.build;
    return version;
}

}  // namespace orlis
