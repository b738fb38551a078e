#pragma once
// The signed play-address request of one episode: a GET of "/tovik/geturl" on the "security_play" host,
// signed with md5(video id + salt + platform id), whose base64 reply is deciphered (AES-128-ECB) and mapped
// into the reply model of the source kind. Reports through "fetchStreamCompletionNotification" with
// itself (success) or a copy (failure) as object; a copy keeps vid, source and feature.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/BaseCommand.h"
#include "stream/QVResolution.h"

class URLRequest;

class QVFetchStreamCommand : public BaseCommand {
  public:
    static constexpr const char* kCompletionNotification = "fetchStreamCompletionNotification";
    static constexpr const char* kPath = "/tovik/geturl";
    static constexpr const char* kOrvuStreamTypes = "252029,252018,252051,252022,252013,252021,252009";
    static constexpr double kTimeout = 5.0;

    QVFetchStreamCommand();
    QVFetchStreamCommand(const QVFetchStreamCommand& other);

    std::optional<std::string> vid;
    QVFetchStreamSource source = QVFetchStreamSource::Orvu;
    QVFetchStreamFeature feature = QVFetchStreamFeature::Video;

    void main() override;
    std::shared_ptr<BaseCommand> newInstance() const override;
    // A copy that also carries vid, source and feature.
    std::shared_ptr<QVFetchStreamCommand> copyCommand() const;

    // The complete request main() sends for `address`: common parameters, the source and feature
    // parameters, "platid", the signature "key", "gvid" and the 5-second time-out.
    URLRequest createFetchRequest(const std::string& address);
    // md5 of the video id, the salt and the platform id, as 32 lower-case hex digits.
    static std::string signature(const std::string& vid, const std::string& salt, const std::string& platid);

    // A JSON text as an object; none when it is not one.
    static std::optional<nlohmann::json> convertStringToDictionary(const std::string& text);

  private:
    // Status -1 and the completion notification with a copy that keeps vid, source and feature.
    void reportFailure();
};
