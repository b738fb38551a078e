#pragma once
// The feedback chat's three requests on the user host: the configuration (/tovik/feedconf, with the stored
// configuration version), sending one message (/tovik/addsuggestion, form-encoded POST) and fetching the
// editors' replies (/tovik/getsuggestion). A send or fetch reply counts only when its "code" is text that
// reads as the integer 0; a configuration reply only when its "status" is the text "200".

#include <optional>
#include <string>

#include "App/API/QVEnumerations.h"
#include "App/API/QVGetBaseRequest.h"
#include "App/API/QVPostBaseRequest.h"

inline constexpr const char* QVFeedbackConfigVersionKey = "QVFeedbackConfigVersionKey";

class QVFeedbackConfigRequest : public QVGetBaseRequest {
  public:
    QVFeedbackConfigRequest();
    QVParams specialParameters() const override;
    // A std::shared_ptr<QVFeedbackConfigResponse>, or empty.
    std::any responseToModel(const std::optional<std::string>& text) override;
};

class QVFeedbackSendRequest : public QVPostBaseRequest {
  public:
    QVFeedbackSendRequest();

    std::string messageText;
    FeedbackDetailItemType type = FeedbackDetailItemType::Text;

    QVParams specialParameters() const override;
    // A std::shared_ptr<QVFeedbackSendResponse>, or empty.
    std::any responseToModel(const std::optional<std::string>& text) override;
};

class QVFetchFeedbackRequest : public QVGetBaseRequest {
  public:
    QVFetchFeedbackRequest();
    // A std::shared_ptr<QVFeedbackResponse>, or empty.
    std::any responseToModel(const std::optional<std::string>& text) override;
};

struct QVFeedbackConfigResponse;
struct QVFeedbackSendResponse;
struct QVFeedbackResponse;

// The reply readers the requests use: the model, or none when the reply does not count.
std::shared_ptr<QVFeedbackConfigResponse> qvFeedbackConfigReply(const std::string& text);
std::shared_ptr<QVFeedbackSendResponse> qvFeedbackSendReply(const std::string& text);
std::shared_ptr<QVFeedbackResponse> qvFeedbackFetchReply(const std::string& text);

// "code" as the feedback replies mean it: an optional sign and decimal digits whose value is 0.
bool qvFeedbackCodeIsSuccess(const std::optional<std::string>& code);
