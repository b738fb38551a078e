#pragma once
// The objects the application holds for tracker records: each owns its record by value and hands the
// report a pointer to it (mpapp, mpvideoplay, ...). Versions and actions handed out by an app record
// point into it and must not outlive it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// A record's action: its own, or a view on one inside a record.
class ORL_Action {
  public:
    ORL_Action() = default;
    explicit ORL_Action(const std::string& name) : mact_(name), mpact_(&mact_) {}
    int64_t getTime() const { return shown().timestamp; }
    const std::string& getAction() const { return shown().action; }
    void setDes(const std::string& des) { shown().des = des; }
    const std::string& getDes() const { return shown().des; }
    void addProp(const std::string& key, const std::string& value) { shown().addProp(key, value); }
    orlis::Action* mpact() const { return mpact_; }
    void setMpact(orlis::Action* action) { mpact_ = action; }

  private:
    orlis::Action& shown() { return mpact_ ? *mpact_ : mact_; }
    const orlis::Action& shown() const { return mpact_ ? *mpact_ : mact_; }

    orlis::Action mact_;
    orlis::Action* mpact_ = nullptr;
};

// One video-play session: its pending attributes, properties and actions until the next report.
class ORL_VideoPlay {
  public:
    ORL_VideoPlay(const std::string& appId, const std::string& runId, const orlis::Version& version,
                  const std::string& widgetId = {});
    orlis::VideoPlay* mpvideoplay() { return mpvideoplay_; }
    void setMpvideoplay(orlis::VideoPlay* record) { mpvideoplay_ = record; }

    const std::string& getId() const { return mvp_.id; }
    const std::string& getAppId() const { return mvp_.appId; }
    const std::string& getWidgetId() const { return mvp_.widgetId; }
    const std::string& getAppRunId() const { return mvp_.appRunId; }
    std::string getAppVersion() const { return mvp_.appVersion(); }
    int64_t getCurTime() const { return mvp_.timestamp; }

    void setVideoId(const std::string& id) { mvp_.videoId = id; }
    const std::string& getVideoId() const { return mvp_.videoId; }
    void setVideoLength(int length) { mvp_.videoLength = length; }
    int getVideoLength() const { return mvp_.videoLength; }
    void setUrl(const std::string& url) { mvp_.url = url; }
    const std::string& getUrl() const { return mvp_.url; }
    void setFrom(const std::string& from) { mvp_.from = from; }
    const std::string& getFrom() const { return mvp_.from; }
    void setPlayerVersion(const std::string& version) { mvp_.playerVersion = version; }
    const std::string& getPlayerVersion() const { return mvp_.playerVersion; }
    void setStation(const std::string& station) { mvp_.station = station; }
    const std::string& getStation() const { return mvp_.station; }
    void setLiveId(const std::string& liveId) { mvp_.liveId = liveId; }
    const std::string& getLiveId() const { return mvp_.liveId; }
    void setPlayType(int type) { mvp_.type = type; }
    int getPlayType() const { return mvp_.type; }
    std::string getType() const;
    void setBitStream(const std::string& stream) { mvp_.bitStream = stream; }
    void setBitStreamwithStr(const std::string& stream) { mvp_.bitStream = stream; }
    void setBitStreamwithType(int code);
    const std::string& getBitStream() const { return mvp_.bitStream; }
    void setUserType(int type) { mvp_.userType = type; }
    std::string getUserType() const;
    void setNetworkModel(int model) { mvp_.networkModel = model; }
    std::string getNetworkModel() const;
    void setCaller(const std::string& caller) { mvp_.caller = caller; }
    const std::string& getCaller() const { return mvp_.caller; }

    void addPropwithStr(const std::string& key, const std::string& value) { mvp_.addProp(key, value); }
    void addPropwithEnum(int code, const std::string& value) { mvp_.addPropCode(code, value); }
    orlis::PropertyMap getProps() const { return mvp_.props; }
    // Views on the recorded actions, valid until the next report empties them.
    std::vector<std::shared_ptr<ORL_Action>> getActs();

    void launch() { mvp_.phase("launch"); }
    void startInit() { mvp_.phase("start_init"); }
    void endInit() { mvp_.phase("end_Init"); }
    void startUserCenter() { mvp_.phase("start_user_center"); }
    void endUserCenter() { mvp_.phase("end_user_center"); }
    void startTheatreChain() { mvp_.phase("start_theatre_chain"); }
    void endTheatreChain() { mvp_.phase("end_theatre_chain"); }
    void startAD() { mvp_.phase("start_ad"); }
    void endAD() { mvp_.phase("end_ad"); }
    void startMediaSource() { mvp_.phase("start_media_source"); }
    void endMediaSource() { mvp_.phase("end_media_source"); }
    void startGslb() { mvp_.phase("start_gslb"); }
    void endGslb() { mvp_.phase("end_gslb"); }
    void startCload() { mvp_.phase("start_cload"); }
    void endCload() { mvp_.phase("end_cload"); }
    void startPlay(int startType) { mvp_.startPlay(startType); }
    void switchBitStreamwithType(int code);
    void switchBitStreamwithStr(const std::string& stream) { mvp_.switchBitStream(stream); }
    void switchStation(const std::string& station) { mvp_.switchStation(station); }
    void switchNetworkModel(int model) { mvp_.switchNetworkModel(model); }
    void sendHeartbeat(int progress, int interval) { mvp_.sendHeartbeat(progress, interval); }
    void moveTo(int from, int to, int operation) { mvp_.moveTo(from, to, operation); }
    void beginBuffer(int progress, int cause) { mvp_.beginBuffer(progress, cause); }
    void endBuffer() { mvp_.phase("endBuffer"); }
    void cancel(int progress) { mvp_.cancel(progress); }
    void finish() { mvp_.phase("finish"); }
    void failedwithCause(int progress, int cause) { mvp_.failed(progress, cause); }
    void failedwithStr(int progress, const std::string& cause) { mvp_.failed(progress, cause); }
    void failedwithCauseErr(int progress, int cause, const std::string& errMsg) {
        mvp_.failed(progress, cause, errMsg);
    }
    void failedwithStrErr(int progress, const std::string& cause, const std::string& errMsg) {
        mvp_.failed(progress, cause, errMsg);
    }
    void pause(int progress) { mvp_.pause(progress); }
    void resume(int progress) { mvp_.resume(progress); }
    void addAction(int progress, const std::string& name, int duration,
                   const orlis::PropertyMap& props = {}) {
        mvp_.addAction(progress, name, duration, props);
    }
    void startPhase(const std::string& name) { mvp_.phase("ext_start_" + name); }
    void endPhase(const std::string& name) { mvp_.phase("ext_end_" + name); }

  private:
    orlis::VideoPlay mvp_;
    orlis::VideoPlay* mpvideoplay_ = &mvp_;
};

class ORL_MusicPlay {
  public:
    ORL_MusicPlay(const std::string& appId, const std::string& runId, const orlis::Version& version,
                  const std::string& widgetId = {});
    // The record a report reads: its own unless pointed elsewhere.
    orlis::MusicPlay* mpMusicPlay() { return mpMusicPlay_; }
    void setMpMusicPlay(orlis::MusicPlay* record) { mpMusicPlay_ = record; }

    void setSongId(const std::string& song) { mmp_.setSongId(song); }
    const std::string& getSongId() const { return mmp_.songId; }
    bool getSongIdReported() const { return mmp_.songIdReported; }
    void setAlbumId(const std::string& album) { mmp_.albumId = album; }
    const std::string& getAlbumId() const { return mmp_.albumId; }
    void setBitStream(const std::string& stream) { mmp_.bitStream = stream; }
    const std::string& getBitStream() const { return mmp_.bitStream; }
    void setFrom(const std::string& from) { mmp_.from = from; }
    const std::string& getFrom() const { return mmp_.from; }
    void setStation(const std::string& station) { mmp_.station = station; }
    const std::string& getStation() const { return mmp_.station; }
    void setMusicLength(int length) { mmp_.musicLength = length; }
    int getMusicLength() const { return mmp_.musicLength; }
    void setNetworkModel(int code) { mmp_.nwModel = code; }
    int getNetworkModel() const { return mmp_.nwModel; }
    void setPreMusic(const ORL_MusicPlay& previous) { mmp_.preMusicId = previous.getId(); }
    const std::string& getPreMusicId() const { return mmp_.preMusicId; }
    void setPlayMode(int code) { mmp_.setPlayMode(code); }

    void addPropwithStr(const std::string& key, const std::string& value) { mmp_.addProp(key, value); }
    void addPropwithEnum(int code, const std::string& value) { mmp_.addPropCode(code, value); }
    orlis::PropertyMap getProps() const { return mmp_.props; }
    const std::string& getId() const { return mmp_.id; }
    const std::string& getAppId() const { return mmp_.appId; }
    const std::string& getAppRunId() const { return mmp_.appRunId; }
    int64_t getCurTime() const { return mmp_.timestamp; }
    std::string getAppVersion() const { return mmp_.appVersion(); }
    // Views on the recorded actions, valid until the next report empties them.
    std::vector<std::shared_ptr<ORL_Action>> getActs();

    void launch() { mmp_.phase("launch"); }
    void startInit() { mmp_.phase("start_init"); }
    void endInit() { mmp_.phase("end_init"); }
    void startLoad() { mmp_.phase("start_load"); }
    void endLoad() { mmp_.phase("end_load"); }
    void startPlay() { mmp_.startPlay(); }
    void switchBitStream(const std::string& stream) { mmp_.switchBitStream(stream); }
    void switchStation(const std::string& station) { mmp_.switchStation(station); }
    void switchPlayMode(int code) { mmp_.switchPlayMode(code); }
    void switchNetworkModel(int code) { mmp_.switchNetworkModel(code); }
    void moveTo(int from, int to) { mmp_.moveTo(from, to); }
    void beginBuffer(int progress, int cause) { mmp_.beginBuffer(progress, cause); }
    void endBuffer() { mmp_.phase("end_buffer"); }
    void cancel(int progress) { mmp_.cancel(progress); }
    void finish() { mmp_.phase("finish"); }
    void failed(int progress, const std::string& errMsg) { mmp_.failed(progress, errMsg); }
    void pause(int progress) { mmp_.pause(progress); }
    void resume(int progress) { mmp_.resume(progress); }
    void addAction(int progress, const std::string& name, int duration,
                   const orlis::PropertyMap& props = {}) {
        mmp_.addAction(progress, name, duration, props);
    }

  private:
    orlis::MusicPlay mmp_;
    orlis::MusicPlay* mpMusicPlay_ = &mmp_;
};

class ORL_Event {
  public:
    ORL_Event(const std::string& appId, const std::string& runId, const orlis::Version& version,
              const std::string& widgetId, const std::string& eventId);
    orlis::Event* mpevt() { return mpevt_; }
    void setMpevt(orlis::Event* record) { mpevt_ = record; }

    void setPushId(const std::string& pushId) { mevt_.pushId = pushId; }
    const std::string& getPushId() const { return mevt_.pushId; }
    void setResult(int result) { mevt_.result = result; }
    int getResult() const { return mevt_.result; }
    void setOperationMethod(int code) { mevt_.setOperationMethod(code); }
    void addPropwithStr(const std::string& key, const std::string& value) { mevt_.addProp(key, value); }
    void addPropwithEnum(int code, const std::string& value) { mevt_.addPropCode(code, value); }
    orlis::PropertyMap getProps() const { return mevt_.props; }
    const std::string& getId() const { return mevt_.id; }
    const std::string& getAppId() const { return mevt_.appId; }
    const std::string& getAppRunId() const { return mevt_.appRunId; }
    const std::string& getWidgetId() const { return mevt_.widgetId; }
    std::string getAppVersion() const { return mevt_.appVersion(); }
    int64_t getTimestamp() const { return mevt_.timestamp; }

  private:
    orlis::Event mevt_;
    orlis::Event* mpevt_ = &mevt_;
};

class ORL_Widget {
  public:
    ORL_Widget(const std::string& appId, const std::string& runId, const orlis::Version& version,
               const std::string& widgetId);
    orlis::Widget* mpwdt() { return mpwdt_; }
    void setMpwdt(orlis::Widget* record) { mpwdt_ = record; }

    const std::string& getId() const { return mwdt_.id; }
    const std::string& getAppId() const { return mwdt_.appId; }
    const std::string& getAppRunId() const { return mwdt_.appRunId; }
    int64_t getTimestamp() const { return mwdt_.timestamp; }
    std::string getAppVersion() const { return mwdt_.appVersion(); }
    void addPropwithStr(const std::string& key, const std::string& value) { mwdt_.addProp(key, value); }
    void addPropwithEnum(int code, const std::string& value) { mwdt_.addPropCode(code, value); }
    orlis::PropertyMap getProps() const { return mwdt_.props; }

    // Records of this widget: they carry its app's version numbers and build, not the version text.
    std::shared_ptr<ORL_Event> createEventwithEnum(int code);
    std::shared_ptr<ORL_Event> createEventwithStr(const std::string& eventId);
    std::shared_ptr<ORL_VideoPlay> createVideoPlay();
    std::shared_ptr<ORL_MusicPlay> createMusicPlay();

  private:
    orlis::Widget mwdt_;
    orlis::Widget* mpwdt_ = &mwdt_;
};

class ORL_App {
  public:
    // By name; a reserved app or component name is kept as "ERR:" and the name.
    static std::shared_ptr<ORL_App> initAppwithStr(const std::string& name);
    static std::shared_ptr<ORL_App> initAppwithEnum(int code);
    static std::shared_ptr<ORL_App> initAppwithOvUI(int code);

    orlis::App* mpapp() { return mpapp_; }
    void setMpapp(orlis::App* record) { mpapp_ = record; }
    // A view of the app's own version: setting through it changes the app.
    std::shared_ptr<ORL_Ver> getVersion() { return std::make_shared<ORL_Ver>(&mapp_.version); }
    void run() { mapp_.run(); }
    void ready() { mapp_.ready(); }
    void deactive(const std::string& des = {}) { mapp_.deactive(des); }
    void exit(const std::string& des = {}) { mapp_.exit(des); }
    // The id is reported as a one-way digest, never as given (see reportableUserId).
    void login(const std::string& userId) { mapp_.login(userId); }
    void logout() { mapp_.logout(); }
    void setSignedUserId(const std::string& userId) { mapp_.setSignedUserId(userId); }
    const std::string& getSignedUserId() const { return mapp_.userId; }
    void setAppStore(int code) { mapp_.setAppStore(code); }
    const std::string& getAppStore() const { return mapp_.appstore; }
    // Whether the user and the store wait for the next report.
    bool getUserHolder() const { return mapp_.userHolder; }
    void setUserHolder(bool pending) { mapp_.userHolder = pending; }
    bool getStoreHolder() const { return mapp_.storeHolder; }
    void setStoreHolder(bool pending) { mapp_.storeHolder = pending; }
    void setChannel(const std::string& channel) { mapp_.setChannel(channel); }
    void setStartFrom(const std::string& from) { mapp_.setStartFrom(from); }
    void addPropwithStr(const std::string& key, const std::string& value) { mapp_.addProp(key, value); }
    void addPropwithEnum(int code, const std::string& value) { mapp_.addPropCode(code, value); }
    void addStatswithStr(const std::string& key, const std::string& value) { mapp_.addStats(key, value); }
    void addStatswithEnum(int code, const std::string& value) { mapp_.addStatsCode(code, value); }
    orlis::PropertyMap getProps() const { return mapp_.props; }
    // Views on the recorded actions, valid until the next report empties them.
    std::vector<std::shared_ptr<ORL_Action>> getActs();
    const std::string& getId() const { return mapp_.id; }
    const std::string& getRunId() const { return mapp_.runId; }
    int64_t getCurTime() const { return mapp_.timestamp; }
    std::string getAppVersion() const { return mapp_.appVersion(); }

    std::shared_ptr<ORL_Event> createEventwithEnum(int code);
    std::shared_ptr<ORL_Event> createEventwithStr(const std::string& eventId);
    std::shared_ptr<ORL_Widget> createWidget(const std::string& widgetId);
    std::shared_ptr<ORL_VideoPlay> createVideoPlay();
    std::shared_ptr<ORL_MusicPlay> createMusicPlay();

  private:
    orlis::App mapp_;
    orlis::App* mpapp_ = &mapp_;
};
