/*
 * Carries one page from its fetch command through the shared extract parser to a single answer.
 * The command's completion is moved to the main loop, matched by address and, if it succeeded, its
 * text is parsed; failure at any of these steps answers with nothing.
 */
#include "stream/LocalStreamParser.h"

#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVExternalSpyFetchCommand.h"
#include "stream/QVLocalExtractParser.h"

std::shared_ptr<LocalStreamParser> LocalStreamParser::initWithApiUrl(
    const std::string& address, const std::optional<nlohmann::json>& header) {
    // The constructor is private, which std::make_shared cannot reach, hence the plain new.
    std::shared_ptr<LocalStreamParser> parser(new LocalStreamParser());
    parser->apiUrl = address;
    parser->spyCommand = std::make_shared<QVExternalSpyFetchCommand>();
    parser->spyCommand->apiUrl = address;
    parser->spyCommand->header = header;
    // The parser holds the command, so the listener keeps only a weak pointer and does not prolong
    // the parser's life.
    std::weak_ptr<LocalStreamParser> weakParser = parser;
    parser->spyCommand->listenForMyCompletion(parser.get(), [weakParser](const Notification& notification) {
        auto command = notification.objectAs<QVExternalSpyFetchCommand>();
        RunLoop::main().post([weakParser, command] {
            if (auto self = weakParser.lock()) {
                self->spyFetchComplete(command);
            }
        });
    });
    return parser;
}

LocalStreamParser::~LocalStreamParser() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void LocalStreamParser::fetchStreamWithBlock(Block completion) {
    block = std::move(completion);
    if (spyCommand && !spyCommand->isExecuting() && !spyCommand->isFinished()) {
        spyCommand->enqueueOperation();
    }
}

void LocalStreamParser::cancelFetch() {
    // A page already fetched may still be parsed after this, but its answer then finds no
    // completion to call.
    block = nullptr;
    NotificationCenter::defaultCenter().removeObserver(this,
                                                       QVExternalSpyFetchCommand::kCompletionNotification);
}

void LocalStreamParser::spyFetchComplete(const std::shared_ptr<QVExternalSpyFetchCommand>& command) {
    bool mine = false;
    if (command && command->apiUrl) {
        // Compared by address, not by object. Once spyCommand is reset, a further completion that
        // carries an address no longer matches.
        mine = spyCommand && spyCommand->apiUrl == command->apiUrl;
    } else {
        mine = !spyCommand || !spyCommand->apiUrl;
    }
    if (!mine) {
        return;
    }
    if (!spyCommand || !command || command->status != 1) {
        spyCommand.reset();
        answer(std::nullopt);
        return;
    }
    // The argument still holds the command, so its results remain readable below.
    spyCommand.reset();
    auto* page = std::any_cast<std::string>(&command->results);
    if (!page) {
        answer(std::nullopt);
        return;
    }
    std::weak_ptr<LocalStreamParser> weakSelf = weak_from_this();
    QVLocalExtractParser::sharedInstance().parse(*page, pageUrl.value_or(""), streamUrl.value_or(""), rule,
                                                 [weakSelf](const std::optional<std::string>& stream) {
                                                     if (auto self = weakSelf.lock()) {
                                                         self->answer(stream);
                                                     }
                                                 });
}

void LocalStreamParser::answer(const std::optional<std::string>& urlPath) {
    if (answered_) {
        return;
    }
    // Set before the call, so a completion that leads back here cannot be answered twice. It is
    // set even without a completion, and a block stored later gets no answer.
    answered_ = true;
    if (auto completion = block) {
        completion(shared_from_this(), urlPath);
    }
}
