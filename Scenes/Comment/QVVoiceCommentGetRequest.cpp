/*
 * Downloads one voice comment and turns it into a WAV file for playback. startWithCompleteBlock
 * drops the previous fetch and its files, sends the request, then decodes the reply with
 * QVVoiceReply, writes the AMR, converts it and reports through finish. completeHandler, request
 * and the two paths are the state of the current fetch, and stop and removeFiles clear them.
 * audioID has to be set before the start, because the address is built from it there.
 */
#include "Scenes/Comment/QVVoiceCommentGetRequest.h"

#include <atomic>
#include <fstream>

#include "App/API/QVHTTPClient.h"
#include "Scenes/Comment/QVVoiceSocket.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/URLSessionDataTask.h"

namespace {

// Shared by all request objects in the process, so two of them do not write to the same file
// names.
std::atomic<unsigned> gVoiceFetches{0};

std::string trimmedVoiceParam(const std::string& text) {
    static const char* spaces = " \t\r\n\v\f";
    auto first = text.find_first_not_of(spaces);
    if (first == std::string::npos) {
        return {};
    }
    // Both positions are inclusive, hence the + 1: in " ab " first is 1 and the last is 2, which
    // gives a length of 2.
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

}  // namespace

QVVoiceCommentGetRequest::QVVoiceCommentGetRequest() {
    auto& api = TovikAPI::sharedInstance();
    // The host is read once, at construction. Without _hosts, urlHead is just the path.
    urlHead = (api._hosts ? api._hosts->audio : std::string()) + "/audio/get/";
}

QVVoiceCommentGetRequest::~QVVoiceCommentGetRequest() {
    stop();
    removeFiles();
}

std::string QVVoiceCommentGetRequest::audioAddress() const {
    // "/" is not an unreserved character, so an id "a/b" becomes "a%2Fb" and stays one path
    // segment.
    return urlHead + addingPercentEncoding(audioID, CharacterSet::URLUnreservedCharacterSet());
}

QVTextParams QVVoiceCommentGetRequest::queryParameters() {
    QVTextParams query;
    for (const auto& [key, value] : TovikAPI::sharedInstance().refreshedParams()) {
        auto trimmed = trimmedVoiceParam(value);
        if (!trimmed.empty()) {
            query[key] = trimmed;
        }
    }
    return query;
}

void QVVoiceCommentGetRequest::startWithCompleteBlock(CompleteHandler handler) {
    // Has to come before the new handler is stored, because stop clears completeHandler.
    stop();
    // This also deletes the WAV handed out by the previous fetch, so its URL is no longer usable
    // from here on.
    removeFiles();
    completeHandler = std::move(handler);
    std::weak_ptr<QVVoiceCommentGetRequest> weakSelf = weak_from_this();
    request = QVHTTPClient::defaultClient().request(
        "GET", audioAddress(), queryParameters(), QVHTTPClient::ParameterEncoding::URL, {}, 0,
        [weakSelf](const std::optional<std::string>& body, std::shared_ptr<HTTPURLResponse>,
                   std::shared_ptr<Error> error) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // Cleared before finish: the handler may start another fetch, whose request must not
            // be wiped afterwards.
            self->request.reset();
            if (error) {
                self->finish(std::nullopt, error);
                return;
            }
            auto reply = QVVoiceReply::read(body.value_or(""));
            if (reply.state != QVVoiceReply::State::Complete || !reply.audioFile) {
                self->finish(std::nullopt, Error::make(kErrorDomain, kNoAudio));
                return;
            }
            auto number = std::to_string(++gVoiceFetches);
            auto folder = Sandbox::temporaryDirectory();
            self->amrPath_ = folder + "/voice-comment-" + number + ".amr";
            self->wavPath_ = folder + "/voice-comment-" + number + ".wav";
            {
                // The inner block closes the stream, which flushes the AMR to disk before the
                // converter opens it.
                std::ofstream out(self->amrPath_, std::ios::binary | std::ios::trunc);
                out.write(reply.audioFile->data(), static_cast<std::streamsize>(reply.audioFile->size()));
            }
            int converted = AmrWavConverter::amrToWav(self->amrPath_, self->wavPath_);
            // The AMR goes whether or not the conversion worked. wavPath_ stays set even on
            // failure, so removeFiles later deletes whatever was written there.
            FileManager::defaultManager().removeItemAtPath(self->amrPath_);
            self->amrPath_.clear();
            if (converted != 1) {
                self->finish(std::nullopt, Error::make(kErrorDomain, kNoAudio));
                return;
            }
            self->finish("file://" + self->wavPath_, nullptr);
        });
}

void QVVoiceCommentGetRequest::finish(std::optional<std::string> filePath, std::shared_ptr<Error> error) {
    // Moved out before the call, so the handler runs at most once and may itself store a new one
    // by starting again.
    auto handler = std::move(completeHandler);
    completeHandler = nullptr;
    if (handler) {
        handler(std::move(filePath), std::move(error));
    }
}

void QVVoiceCommentGetRequest::stop() {
    // Cleared before the cancel: if cancelling leads to the completion, finish finds no handler to
    // call.
    completeHandler = nullptr;
    if (request) {
        auto task = std::move(request);
        request.reset();
        task->cancel();
    }
}

void QVVoiceCommentGetRequest::removeFiles() {
    auto& files = FileManager::defaultManager();
    for (auto* path : {&amrPath_, &wavPath_}) {
        // An empty path means that there is no file; clearing it after the removal makes repeated
        // calls harmless.
        if (!path->empty()) {
            files.removeItemAtPath(*path);
            path->clear();
        }
    }
}
