#pragma once
// The live channel list of one group and one day or month: GET "/tovik/livechannellist" on the "play"
// host. The TV-station group (cid "4") answers with channel rows, every other group with dated pages.
// Reports through "fetchLiveListComplete": the command on success, a copy (keeping cid and date) on failure.

#include <string>

#include "Scenes/Live/QVLiveCommand.h"

class QVFetchLiveListCommand : public QVLiveCommand {
  public:
    static constexpr const char* kCompletionNotification = "fetchLiveListComplete";
    static constexpr const char* kPath = "/tovik/livechannellist";

    QVFetchLiveListCommand();

    std::string cid;
    // "yyyyMMdd" or "yyyyMM".
    std::string date;

    URLRequest makeRequest();
    void main() override;
    std::shared_ptr<BaseCommand> newInstance() const override;
};
