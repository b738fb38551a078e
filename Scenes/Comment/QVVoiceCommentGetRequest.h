#pragma once
// Fetches the audio of one voice comment from the audio service ("/audio/get/" + the audio id, the id
// percent-encoded as one path segment) and hands back a "file://" URL of a WAV made from it. Every fetch
// writes files of its own in the temporary folder: the AMR is removed once converted, the WAV when the
// request object goes away or fetches again. The completion is called once, unless the fetch is stopped.
//
// Make request objects with std::make_shared: the reply holds the object weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/API/TovikAPI.h"

class Error;
class URLSessionDataTask;

class QVVoiceCommentGetRequest : public std::enable_shared_from_this<QVVoiceCommentGetRequest> {
  public:
    static constexpr const char* kErrorDomain = "QVVoiceCommentGetRequest";
    // The reply is no voice reply, carries no audio, or its audio is no AMR speech.
    static constexpr long kNoAudio = -2;
    using CompleteHandler =
        std::function<void(std::optional<std::string> filePath, std::shared_ptr<Error> error)>;

    QVVoiceCommentGetRequest();
    ~QVVoiceCommentGetRequest();

    std::shared_ptr<URLSessionDataTask> request;
    std::string urlHead;
    CompleteHandler completeHandler;
    std::string audioID;

    void startWithCompleteBlock(CompleteHandler handler);
    // Cancels the fetch: the completion is not called.
    void stop();

    // The address fetched for `audioID`, without the query.
    std::string audioAddress() const;
    // The common parameters sent with it: trimmed, the empty ones left out.
    static QVTextParams queryParameters();

  private:
    void removeFiles();
    void finish(std::optional<std::string> filePath, std::shared_ptr<Error> error);

    std::string amrPath_;
    std::string wavPath_;
};
