#pragma once
// Uploads a new head picture to the "back" host's /tovik/fileupload as a multipart/form-data POST with one
// part "upload" (a JPEG named "<seconds since 1970>.jpg") and reports the address the server stored it
// under. A picture above kMaxBytes is refused before anything is sent. Completions run on the main loop;
// they hold the request weakly, so a released or cancelled request reports nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Error;
class URLSessionDataTask;

class QVUploadUserHeadRequest : public std::enable_shared_from_this<QVUploadUserHeadRequest> {
  public:
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;
    static constexpr const char* kErrorDomain = "QVUploadUserHeadRequest";
    static constexpr long kTooLargeCode = 1;
    static constexpr long kEmptyCode = 2;

    // (file address or none, error or none).
    using CompletedHandler =
        std::function<void(const std::optional<std::string>& file, std::shared_ptr<Error> error)>;

    // The JPEG bytes of the cropped picture.
    std::string userHeaderImage;
    CompletedHandler completedHandler;

    void startRequest(CompletedHandler handler);
    void cancelRequest();

    // "<seconds since 1970, up to 15 significant digits>.jpg".
    static std::string fileName(double secondsSince1970);
    // The multipart body around `jpeg`, parts separated by `boundary`.
    static std::string formBody(const std::string& boundary, const std::string& fileName,
                                const std::string& jpeg);

  private:
    std::shared_ptr<URLSessionDataTask> task_;
};
