#pragma once
// The analytics tracker's root: one per process (sharedOrlis), made at launch. Making it starts the
// tracker (connectivity, environment report once per device start, configuration refresh); afterwards
// it keeps the app records by name and turns each report into a queued message. Reports may come from
// any thread and never wait for the network or the disk.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tracker/Facades.h"

namespace orlis {
class ConUtil;
class MsgProc;
class TrackerConfig;
struct Environment;
}  // namespace orlis

class Orlis {
  public:
    static Orlis& sharedOrlis();
    // How many roots this process made (one, once launched).
    static int instancesMade();

    // A root over the given parts; `conUtil` may be null (no reachability is then followed). The shared
    // root uses the shared parts.
    Orlis(orlis::MsgProc& msgproc, orlis::ConUtil* conUtil, orlis::TrackerConfig& config);
    ~Orlis();
    Orlis(const Orlis&) = delete;
    Orlis& operator=(const Orlis&) = delete;

    std::shared_ptr<ORL_App> getAppwithStr(const std::string& name);
    std::shared_ptr<ORL_App> getAppwithAEnum(int code);
    std::shared_ptr<ORL_App> getAppwithLEnum(int code);

    void reportEnv(const orlis::Environment& env);
    void reportEvt(const std::shared_ptr<ORL_Event>& event);
    void reportApp(const std::shared_ptr<ORL_App>& app);
    void reportWgt(const std::shared_ptr<ORL_Widget>& widget);
    void reportMplay(const std::shared_ptr<ORL_MusicPlay>& play);
    void reportVplay(const std::shared_ptr<ORL_VideoPlay>& play);

  private:
    template <class Holder, class Record>
    void report(const char* line, Record* record);

    orlis::MsgProc& msgproc_;
    orlis::ConUtil* pcnUtl_;
    orlis::TrackerConfig& config_;
    std::mutex appsLock_;
    std::map<std::string, std::shared_ptr<ORL_App>> pdicApp_;
};
