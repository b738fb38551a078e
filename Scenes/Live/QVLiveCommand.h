#pragma once
// What the three live commands share: the "play" host, the "token" item of a logged-in user, the success
// rule of a reply's status, and an id that a command's failure copy keeps, so that a listener can tell
// its own command's notification from another's of the same name.

#include <cstdint>
#include <memory>
#include <string>

#include "App/API/BaseCommand.h"

class URLRequest;

class QVLiveCommand : public BaseCommand {
  public:
    QVLiveCommand();
    QVLiveCommand(const QVLiveCommand& other) = default;

    // Shared by a command and every copy of it.
    std::uint64_t requestId;

    // The address of `path` on the "play" host.
    static std::string playAddress(const std::string& path);
    // Appends "token" when a logged-in user with a token is stored.
    static void appendToken(URLRequest& request);
    // A reply status counts when it reads as a decimal integer (an optional sign first) equal to 200.
    static bool statusIsSuccess(const std::string& status);

  protected:
    // Sends the request; on a good transfer hands back the body, otherwise (the base has posted what it
    // posts) none and `transferError` holds the transfer's error, if any.
    std::optional<std::string> fetch(const URLRequest& request, std::shared_ptr<Error>& transferError);
    void copyOwnFields(QVLiveCommand& into) const { into.requestId = requestId; }
};
