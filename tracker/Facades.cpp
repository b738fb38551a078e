#include "tracker/Facades.h"

#include "tracker/TrackerTables.h"

void ORL_Ver::setVersion(const std::string& text) {
    if (mpver_) {
        mpver_->setVersion(text);
    }
}

void ORL_Ver::setVersion(int major, int minor, int patch) {
    if (mpver_) {
        mpver_->major = major;
        mpver_->minor = minor;
        mpver_->patch = patch;
    }
}

void ORL_Ver::setVersion(int major, int minor, int patch, const std::string& build) {
    if (mpver_) {
        setVersion(major, minor, patch);
        mpver_->build = build;
    }
}

ORL_VideoPlay::ORL_VideoPlay(const std::string& appId, const std::string& runId,
                             const orlis::Version& version, const std::string& widgetId) {
    mvp_.initialise(appId, runId, version, widgetId);
}

std::string ORL_VideoPlay::getType() const {
    return orlis::playTypeName(mvp_.type);
}

void ORL_VideoPlay::setBitStreamwithType(int code) {
    mvp_.bitStream = orlis::bitStreamName(code);
}

std::string ORL_VideoPlay::getUserType() const {
    return orlis::userTypeName(mvp_.userType);
}

std::string ORL_VideoPlay::getNetworkModel() const {
    return orlis::networkModelName(mvp_.networkModel);
}

void ORL_VideoPlay::switchBitStreamwithType(int code) {
    mvp_.switchBitStream(orlis::bitStreamName(code));
}

namespace {

std::vector<std::shared_ptr<ORL_Action>> actionViews(std::vector<orlis::Action>& actions) {
    std::vector<std::shared_ptr<ORL_Action>> views;
    for (auto& action : actions) {
        auto view = std::make_shared<ORL_Action>();
        view->setMpact(&action);
        views.push_back(view);
    }
    return views;
}

}  // namespace

std::vector<std::shared_ptr<ORL_Action>> ORL_VideoPlay::getActs() {
    return actionViews(mvp_.acts);
}

ORL_MusicPlay::ORL_MusicPlay(const std::string& appId, const std::string& runId,
                             const orlis::Version& version, const std::string& widgetId) {
    mmp_.initialise(appId, runId, version, widgetId);
}

std::vector<std::shared_ptr<ORL_Action>> ORL_MusicPlay::getActs() {
    return actionViews(mmp_.acts);
}

ORL_Event::ORL_Event(const std::string& appId, const std::string& runId, const orlis::Version& version,
                     const std::string& widgetId, const std::string& eventId) {
    mevt_.initialise(appId, runId, version, widgetId, eventId);
}

ORL_Widget::ORL_Widget(const std::string& appId, const std::string& runId, const orlis::Version& version,
                       const std::string& widgetId) {
    mwdt_.initialise(appId, runId, version, widgetId);
}

std::shared_ptr<ORL_Event> ORL_Widget::createEventwithEnum(int code) {
    return createEventwithStr(orlis::eventIdName(code));
}

std::shared_ptr<ORL_Event> ORL_Widget::createEventwithStr(const std::string& eventId) {
    return std::make_shared<ORL_Event>(getAppId(), getAppRunId(), mwdt_.versionForChildren(), getId(),
                                       eventId);
}

std::shared_ptr<ORL_VideoPlay> ORL_Widget::createVideoPlay() {
    return std::make_shared<ORL_VideoPlay>(getAppId(), getAppRunId(), mwdt_.versionForChildren(), getId());
}

std::shared_ptr<ORL_MusicPlay> ORL_Widget::createMusicPlay() {
    return std::make_shared<ORL_MusicPlay>(getAppId(), getAppRunId(), mwdt_.versionForChildren(), getId());
}

std::shared_ptr<ORL_App> ORL_App::initAppwithStr(const std::string& name) {
    auto app = std::make_shared<ORL_App>();
    bool reserved = orlis::isReservedAppName(name) || orlis::isReservedComponentName(name);
    app->mapp_.initialise(reserved ? "ERR:" + name : name);
    return app;
}

std::shared_ptr<ORL_App> ORL_App::initAppwithEnum(int code) {
    auto app = std::make_shared<ORL_App>();
    app->mapp_.initialise(orlis::appName(code));
    return app;
}

std::shared_ptr<ORL_App> ORL_App::initAppwithOvUI(int code) {
    auto app = std::make_shared<ORL_App>();
    app->mapp_.initialise(orlis::componentName(code));
    return app;
}

std::shared_ptr<ORL_Event> ORL_App::createEventwithEnum(int code) {
    return std::make_shared<ORL_Event>(mapp_.id, mapp_.runId, mapp_.version, "", orlis::eventIdName(code));
}

std::shared_ptr<ORL_Event> ORL_App::createEventwithStr(const std::string& eventId) {
    return std::make_shared<ORL_Event>(mapp_.id, mapp_.runId, mapp_.version, "", eventId);
}

std::shared_ptr<ORL_Widget> ORL_App::createWidget(const std::string& widgetId) {
    return std::make_shared<ORL_Widget>(mapp_.id, mapp_.runId, mapp_.version, widgetId);
}

std::shared_ptr<ORL_VideoPlay> ORL_App::createVideoPlay() {
    return std::make_shared<ORL_VideoPlay>(mapp_.id, mapp_.runId, mapp_.version);
}

std::shared_ptr<ORL_MusicPlay> ORL_App::createMusicPlay() {
    return std::make_shared<ORL_MusicPlay>(mapp_.id, mapp_.runId, mapp_.version);
}

std::vector<std::shared_ptr<ORL_Action>> ORL_App::getActs() {
    return actionViews(mapp_.acts);
}
