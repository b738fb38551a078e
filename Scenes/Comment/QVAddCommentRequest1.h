#pragma once
// Sends one written comment, or a voice comment whose audio the voice socket has uploaded, to the user
// service ("/tovik/addcomment", form body), as a new comment or as a reply. Each request object makes its
// own HTTP session (5 s time-out) and keeps its completion after calling it.
//
// Make request objects with std::make_shared: the reply handling holds the object weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVAddCommentRequest_Item.h"
#include "App/API/TovikAPI.h"

class Error;
class QVHTTPClient;
class URLSessionDataTask;

// What the player screen makes of an add-comment answer: accepted or not, and the message it shows.
struct QVAddCommentOutcome {
    bool accepted = false;
    std::string message;

    static QVAddCommentOutcome read(const std::shared_ptr<QVAddCommentRequest_Item>& reply);
};

// The reply text as the add-comment model; none when absent or not a JSON object.
std::shared_ptr<QVAddCommentRequest_Item> addCommentReplyFromText(const std::optional<std::string>& text);

class QVAddCommentRequest1 : public std::enable_shared_from_this<QVAddCommentRequest1> {
  public:
    static constexpr double kTimeout = 5.0;
    using CompletedHandler =
        std::function<void(std::shared_ptr<QVAddCommentRequest_Item> model, std::shared_ptr<Error> error)>;

    QVAddCommentRequest1();
    ~QVAddCommentRequest1();

    std::shared_ptr<URLSessionDataTask> request;
    std::optional<std::string> urlHeader;
    CompletedHandler completedHandler;
    std::optional<QVParams> parameters;

    void startRequest(CompletedHandler handler);
    void cancelRequest();
    std::shared_ptr<QVAddCommentRequest_Item> responseToModel(const std::optional<std::string>& text) const;

    // The form fields a start sends: the common parameters, then `parameters` as text (later keys win).
    QVTextParams formParameters() const;

  private:
    std::unique_ptr<QVHTTPClient> client_;
};
