#pragma once
// The play page's playable-stream feedback for episodes of outside sources: when a fetch or a download
// began and when its outcome came, sent with the outcome to the play host's feedback endpoint.

#include <optional>
#include <string>

class QVExternalStreamFeedbackLogger {
  public:
    static constexpr const char* kPath = "/tovik/playfeedback";

    std::optional<std::string> pageUrl;
    // Milliseconds since 1970; 0 when unset.
    double bTime = 0;
    double eTime = 0;
    std::string state;
    // "0" playback, "1" download.
    std::string download;
    std::string source;
    std::string aid;
    // eTime - bTime as the text of a double ("1520.0").
    std::string waiting;

    // Sends one feedback ("playurl", "state", "download", "source", "aid", "waiting" over the common
    // parameters; the reply is not read), then clears the timing and the state.
    void submitPlayableLog(const std::string& download, const std::string& aid, const std::string& source,
                           const std::string& state);
    void resetData();
};
