/*
 * Checks a picture, wraps it in a multipart body and posts it, then turns the reply into a file
 * address or an error for the stored handler. startRequest stores the handler before its checks,
 * so refusals and replies take the same route out. The callbacks reach the object through a weak
 * pointer and look at the handler again when they run, which is what makes cancelRequest
 * effective.
 */
#include "App/API/QVUploadUserHeadRequest.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "App/API/Models/QVUploadFileRequest_Item.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSessionDataTask.h"

namespace {

// The 24 random hex digits carry 96 bits, so a clash with the picture's bytes is practically
// impossible; formBody does not search the picture for the boundary.
std::string randomBoundary() {
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string boundary = "----PalvueFormBoundary";
    for (int i = 0; i < 24; ++i) {
        boundary += digits[device() % 16];
    }
    return boundary;
}

}  // namespace

std::string QVUploadUserHeadRequest::fileName(double secondsSince1970) {
    char buffer[64];
    // Fifteen significant digits leave five decimals on a ten-digit time: 1234567890.123456
    // becomes "1234567890.12346".
    std::snprintf(buffer, sizeof buffer, "%.15g", secondsSince1970);
    return std::string(buffer) + ".jpg";
}

std::string QVUploadUserHeadRequest::formBody(const std::string& boundary, const std::string& fileName,
                                              const std::string& jpeg) {
    std::string body = "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"upload\"; filename=\"" + fileName + "\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += jpeg;
    // The line break before the closing boundary belongs to the delimiter, not to the picture, so
    // the part holds exactly the bytes of jpeg.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

void QVUploadUserHeadRequest::startRequest(CompletedHandler handler) {
    completedHandler = std::move(handler);
    std::weak_ptr<QVUploadUserHeadRequest> weak = weak_from_this();
    auto fail = [weak](long code, const std::string& reason) {
        // Posting instead of calling keeps the handler from running inside startRequest, before
        // the caller has got control back.
        RunLoop::main().post([weak, code, reason] {
            auto self = weak.lock();
            if (self && self->completedHandler) {
                self->completedHandler(
                    std::nullopt,
                    Error::make(kErrorDomain, code, nlohmann::json{{LocalizedDescriptionKey, reason}}));
            }
        });
    };
    if (userHeaderImage.empty()) {
        fail(kEmptyCode, "no picture to upload");
        return;
    }
    // The limit itself is accepted: 2097152 bytes pass, one more is refused.
    if (userHeaderImage.size() > kMaxBytes) {
        fail(kTooLargeCode, "the picture is larger than " + std::to_string(kMaxBytes / 1024) + " KiB");
        return;
    }
    auto& api = TovikAPI::sharedInstance();
    std::string address = (api._hosts ? api._hosts->back : std::string()) + "/tovik/fileupload";
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto boundary = randomBoundary();
    auto body = formBody(boundary, fileName(now), userHeaderImage);
    task_ = QVHTTPClient::defaultClient().post(
        address, body, "multipart/form-data; boundary=" + boundary, {},
        QVSettings::seconds(QVSettings::kTypedRequestTimeout, 30),
        [weak](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
               std::shared_ptr<Error> error) {
            auto self = weak.lock();
            if (!self || !self->completedHandler) {
                return;
            }
            // Dropped before the handler runs, so a handler that starts another upload keeps its
            // new task.
            self->task_.reset();
            if (error) {
                self->completedHandler(std::nullopt, error);
                return;
            }
            auto reply = text ? QVMapper<QVUploadFileRequest_Item>::fromJSONString(*text) : nullptr;
            // A reply that does not map or names no file arrives as no address and no error, so a
            // handler must test the address as well as the error.
            self->completedHandler(reply ? reply->file : std::nullopt, nullptr);
        });
}

void QVUploadUserHeadRequest::cancelRequest() {
    // The handler goes first: a completion caused by the cancel below, or a refusal already
    // posted, then finds nothing to call.
    completedHandler = nullptr;
    if (task_) {
        task_->cancel();
        task_.reset();
    }
}
