#pragma once
// The objects the application holds for tracker records: each owns its record by value and hands the
// report a pointer to it (mpapp, mpvideoplay, ...). Versions and actions handed out by an app record
// point into it and must not outlive it.

#include <memory>
#include <string>

#include "tracker/App.h"
#include "tracker/Event.h"
#include "tracker/MusicPlay.h"
#include "tracker/VideoPlay.h"
#include "tracker/Widget.h"

class ORL_Ver {
  public:
    ORL_Ver() : mpver_(&mver_) {}
    explicit ORL_Ver(orlis::Version* shown) : mpver_(shown) {}
    void setVersion(const std::string& text);
    void setVersion(int major, int minor, int patch);
    void setVersion(int major, int minor, int patch, const std::string& build);
    std::string toString() const { return mpver_ ? mpver_->toString() : std::string(); }
    bool hasRequiredFields() const { return mpver_ && mpver_->hasRequiredFields(); }
    orlis::Version* mpver() const { return mpver_; }
    void setMpver(orlis::Version* shown) { mpver_ = shown; }

  private:
    orlis::Version mver_;
    orlis::Version* mpver_;
};

class ORL_VideoPlay {
  public:
    ORL_VideoPlay(const std::string& appId, const std::string& runId, const orlis::Version& version,
                  const std::string& widgetId = {});
    orlis::VideoPlay* mpvideoplay() { return &mvp_; }

  private:
    orlis::VideoPlay mvp_;
};

class ORL_MusicPlay {
  public:
    ORL_MusicPlay(const std::string& appId, const std::string& runId, const orlis::Version& version);
    orlis::MusicPlay* mpMusicPlay() { return &mmp_; }

  private:
    orlis::MusicPlay mmp_;
};

class ORL_Event {
  public:
    ORL_Event(const std::string& appId, const std::string& runId, const orlis::Version& version,
              const std::string& widgetId, const std::string& eventId);
    orlis::Event* mpevt() { return &mevt_; }

  private:
    orlis::Event mevt_;
};

class ORL_Widget {
  public:
    ORL_Widget(const std::string& appId, const std::string& runId, const orlis::Version& version,
               const std::string& widgetId);
    orlis::Widget* mpwdt() { return &mwdt_; }

  private:
    orlis::Widget mwdt_;
};

class ORL_App {
  public:
    // By name; a reserved app or component name is kept as "ERR:" and the name.
    static std::shared_ptr<ORL_App> initAppwithStr(const std::string& name);
    static std::shared_ptr<ORL_App> initAppwithEnum(int code);
    static std::shared_ptr<ORL_App> initAppwithOvUI(int code);

    orlis::App* mpapp() { return &mapp_; }
    // A view of the app's own version: setting through it changes the app.
    std::shared_ptr<ORL_Ver> getVersion() { return std::make_shared<ORL_Ver>(&mapp_.version); }
    void run() { mapp_.run(); }
    void ready() { mapp_.ready(); }
    void login(const std::string& userId) { mapp_.login(userId); }
    void logout() { mapp_.logout(); }
    const std::string& getId() const { return mapp_.id; }
    const std::string& getRunId() const { return mapp_.runId; }

    std::shared_ptr<ORL_Event> createEventwithEnum(int code);
    std::shared_ptr<ORL_Event> createEventwithStr(const std::string& eventId);
    std::shared_ptr<ORL_Widget> createWidget(const std::string& widgetId);
    std::shared_ptr<ORL_VideoPlay> createVideoPlay();
    std::shared_ptr<ORL_MusicPlay> createMusicPlay();

  private:
    orlis::App mapp_;
};
