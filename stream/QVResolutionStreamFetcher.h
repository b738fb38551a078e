#pragma once
// The base of the stream fetchers: one object per episode and purpose that sends the play-address request,
// recognises its completion among everyone's (same video id and feature), turns the reply into resolution
// items and calls the caller's completion once. Every fetcher field is touched on the main run loop only:
// completions heard on the command's thread are handed to the main loop before anything is read.
//
// Make fetchers with std::make_shared; the main-loop hand-over holds them weakly.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream/QVResolution.h"
#include "stream/QVResolutionItem.h"

class Error;
class QVFetchStreamCommand;

class QVResolutionStreamFetcher : public std::enable_shared_from_this<QVResolutionStreamFetcher> {
  public:
    static constexpr const char* kPlayPageUrlGetNotification = "QVPlayPageUrlGetNotification";
    static constexpr const char* kPlayErrorNotification = "PN_Play_Error";

    // Called once on the main loop: no error on success (then resolutionItems holds the result), else the
    // request's error, which may be absent.
    using Completion = std::function<void(std::shared_ptr<Error> error)>;

    QVResolutionStreamFetcher(std::optional<std::string> vid, StreamType type);
    virtual ~QVResolutionStreamFetcher();
    QVResolutionStreamFetcher(const QVResolutionStreamFetcher&) = delete;
    QVResolutionStreamFetcher& operator=(const QVResolutionStreamFetcher&) = delete;

    std::optional<std::string> vid;
    const StreamType type;
    Completion block;
    // Absent until a fetch succeeds.
    std::optional<std::vector<QVResolutionItemPtr>> resolutionItems;

    // A command for this fetcher's video and feature, not yet queued; subclasses set the source.
    virtual std::shared_ptr<QVFetchStreamCommand> createFetchCommand();
    // Keeps the completion, builds the command, listens for completions and queues it. Main loop only.
    virtual void startFetch(Completion completion);
    // The reply model (the command's results) as items; the base gives none.
    virtual std::vector<QVResolutionItemPtr> parseResults(const std::any& results);
    // Forgets the completion; a later matching reply is still taken in.
    void cancelFetch();

    // Posts "QVPlayPageUrlGetNotification" with {"vid", "url"}.
    void sendPlayPageUrlGetNotification(const std::string& url);

    // True when every character is in the base64 alphabet (the empty text too).
    static bool isEncodeUrl(const std::string& text);
    // Standard base64, skipping characters outside the alphabet, read as UTF-8; none when not UTF-8.
    static std::optional<std::string> decodeBase64Url(const std::string& text);
    // The text as a URL when it forms an absolute one.
    static std::optional<URL> urlFromText(const std::string& text);

  protected:
    // Whether a completion belongs to this fetcher: same video id, and the feature of its stream type.
    bool belongsToMe(const QVFetchStreamCommand& command) const;
    // Registers for every play-address completion; each one heard goes to completionHeard on the main loop.
    void listenForCompletions(QVFetchStreamCommand& command);
    void stopListening();
    bool isListening() const { return listening_; }
    // A completion heard while listening, on the main loop. The base takes the first that belongs to it.
    virtual void completionHeard(const std::shared_ptr<QVFetchStreamCommand>& command);

  private:
    bool listening_ = false;
};
