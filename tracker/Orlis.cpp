#include "tracker/Orlis.h"

#include <atomic>

#include "tracker/ConUtil.h"
#include "tracker/Config.h"
#include "tracker/Environment.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgProc.h"
#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"

namespace {
std::atomic<int> gOrlisInstancesMade{0};
}

Orlis& Orlis::sharedOrlis() {
    static Orlis* shared = new Orlis(orlis::MsgProc::sharedMsgProc(), &orlis::ConUtil::sharedConUtil(),
                                     orlis::TrackerConfig::shared());
    return *shared;
}

int Orlis::instancesMade() {
    return gOrlisInstancesMade.load();
}

Orlis::Orlis(orlis::MsgProc& msgproc, orlis::ConUtil* conUtil, orlis::TrackerConfig& config)
    : msgproc_(msgproc), pcnUtl_(conUtil), config_(config) {
    ++gOrlisInstancesMade;
    config_.setImei(orlis::deviceIdentifier());
    if (pcnUtl_) {
        pcnUtl_->setNotify();
    } else {
        orlis::logText("can't create ConUtil");
    }
    orlis::Environment env;
    env.collect(pcnUtl_ ? pcnUtl_->nwStatus() : -1);
    if (env.isFirstStart) {
        reportEnv(env);
    }
    config_.init();
}

Orlis::~Orlis() {
    config_.deinit();
}

std::shared_ptr<ORL_App> Orlis::getAppwithStr(const std::string& name) {
    std::lock_guard<std::mutex> lock(appsLock_);
    auto& app = pdicApp_[name];
    if (!app) {
        app = ORL_App::initAppwithStr(name);
    }
    return app;
}

std::shared_ptr<ORL_App> Orlis::getAppwithAEnum(int code) {
    std::lock_guard<std::mutex> lock(appsLock_);
    auto it = pdicApp_.find(orlis::appName(code));
    return it != pdicApp_.end() ? it->second : ORL_App::initAppwithEnum(code);
}

std::shared_ptr<ORL_App> Orlis::getAppwithLEnum(int code) {
    std::lock_guard<std::mutex> lock(appsLock_);
    auto it = pdicApp_.find(orlis::componentName(code));
    return it != pdicApp_.end() ? it->second : ORL_App::initAppwithOvUI(code);
}

void Orlis::reportEnv(const orlis::Environment& env) {
    orlis::logText("reportEnv,ext:%d,pri:%d", 2, 0);
    msgproc_.putInQueue(new orlis::EnvMsg(env, 2, 0));
}

template <class Holder, class Record>
void Orlis::report(const char* line, Record* record) {
    if (!record) {
        return;
    }
    int ext = config_.getExt();
    orlis::logText(line, ext, 1);
    auto holder = std::make_unique<Holder>(*record, ext, 1);
    if (holder->isValid()) {
        msgproc_.putInQueue(holder.release());
    }
}

void Orlis::reportEvt(const std::shared_ptr<ORL_Event>& event) {
    report<orlis::EventMsg>("reportEvt:ext:%d,pri:%d", event ? event->mpevt() : nullptr);
}

void Orlis::reportApp(const std::shared_ptr<ORL_App>& app) {
    report<orlis::AppMsg>("reportApp:ext:%d,pri:%d", app ? app->mpapp() : nullptr);
}

void Orlis::reportWgt(const std::shared_ptr<ORL_Widget>& widget) {
    report<orlis::WidgetMsg>("reportWgt:ext:%d,pri:%d", widget ? widget->mpwdt() : nullptr);
}

void Orlis::reportMplay(const std::shared_ptr<ORL_MusicPlay>& play) {
    report<orlis::MusicPlayMsg>("reportMplay:ext:%d,pri:%d", play ? play->mpMusicPlay() : nullptr);
}

void Orlis::reportVplay(const std::shared_ptr<ORL_VideoPlay>& play) {
    report<orlis::VideoPlayMsg>("reportVplay:ext:%d,pri:%d", play ? play->mpvideoplay() : nullptr);
}
