/*
 * Collects play addresses per quality level from one fetch reply and from the pages that reply
 * names. A fetch queues a command; its completion puts the direct addresses into tempItems and
 * starts one parser per distinct page address. Each answer adds to tempItems and takes its parser
 * out of localParsers, and the emptied list triggers finish, which publishes the items and runs
 * the stored completion. The list of parsers is thus the count of answers still awaited.
 */
#include "stream/ExternalStreamFetcher.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVFetchStreamExternalResponse.h"
#include "platform/foundation/RunLoop.h"
#include "stream/LocalStreamParser.h"
#include "stream/QVExternalStreamRemoteLogger.h"
#include "stream/QVFetchStreamCommand.h"

namespace {

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An address text of a direct list: backslashes removed, base64 decoded when it is only base64.
std::optional<URL> directAddress(std::string text) {
    // Backslashes go first, so the base64 test and the URL conversion both see the text without
    // them: "a\/b" becomes "a/b".
    text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
    if (QVResolutionStreamFetcher::isEncodeUrl(text)) {
        auto decoded = QVResolutionStreamFetcher::decodeBase64Url(text);
        // Text that passes the base64 test but does not decode is dropped, not tried as a plain
        // address.
        if (!decoded) {
            return std::nullopt;
        }
        text = *decoded;
    }
    return QVResolutionStreamFetcher::urlFromText(text);
}

}  // namespace

// The names sit one step off the enum: "high" gives Normal and "super" gives High. An unknown name
// gives nothing, and both callers then skip the entry.
std::optional<QVResolution> ExternalStreamFetcher::levelForFormat(const std::string& requestFormat) {
    static const std::map<std::string, QVResolution> table{{"normal", QVResolution::Low},
                                                           {"high", QVResolution::Normal},
                                                           {"super", QVResolution::High},
                                                           {"super2", QVResolution::Super},
                                                           {"1080p", QVResolution::Real}};
    auto found = table.find(lowered(requestFormat));
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

StreamDefinition ExternalStreamFetcher::definitionForFormat(const std::string& requestFormat) {
    static const std::map<std::string, StreamDefinition> table{{"NORMAL", StreamDefinition::Normal},
                                                               {"HIGH", StreamDefinition::High},
                                                               {"SUPER", StreamDefinition::Super},
                                                               {"SUPER2", StreamDefinition::Super2},
                                                               {"REAL", StreamDefinition::Real}};
    // Case counts here: "HIGH" gives High, while "high" falls back to Normal.
    auto found = table.find(requestFormat);
    return found == table.end() ? StreamDefinition::Normal : found->second;
}

std::shared_ptr<QVFetchStreamCommand> ExternalStreamFetcher::createFetchCommand() {
    auto command = QVResolutionStreamFetcher::createFetchCommand();
    command->source = QVFetchStreamSource::Other;
    return command;
}

void ExternalStreamFetcher::startFetch(Completion completion) {
    startFetch(std::move(completion), false);
}

void ExternalStreamFetcher::startFetch(Completion completion, bool retry) {
    block = std::move(completion);
    // Items of an earlier fetch must not be handed out again with this one's.
    if (!retry) {
        tempItems.clear();
    }
    auto command = createFetchCommand();
    // Listening starts before the command is queued, so a quick completion is not missed.
    listenForCompletions(*command);
    command->enqueueOperation();
    // The first fetch brings this to 1 and its retry to 2; completionHeard reads it to decide
    // whether an empty reply gets another try.
    ++numberOfFetchTimes;
}

void ExternalStreamFetcher::completionHeard(const std::shared_ptr<QVFetchStreamCommand>& command) {
    if (!belongsToMe(*command)) {
        return;
    }
    QV_LOG_WARNING("fetch compelte! " + std::to_string(command->status));
    std::weak_ptr<QVResolutionStreamFetcher> weakSelf = weak_from_this();
    if (command->status != 1) {
        // Called through a copy, so the callable stays alive even if the completion replaces or
        // clears block while it runs.
        if (auto completion = block) {
            completion(command->error);
        }
        return;
    }
    // The pointer form of any_cast gives null for another type instead of throwing, so an
    // unexpected result is handled like an empty reply.
    auto* held = std::any_cast<std::shared_ptr<QVFetchStreamExternalResponse>>(&command->results);
    std::shared_ptr<QVFetchStreamExternalResponse> reply = held ? *held : nullptr;
    if (!reply || !reply->data || reply->data->empty()) {
        if (numberOfFetchTimes == 1) {
            // The weak pointer lets the fetcher be destroyed during the delay; the retry is then
            // dropped, as it is when block has been cleared.
            RunLoop::main().performAfter(kRetryDelay, [weakSelf] {
                auto self = std::static_pointer_cast<ExternalStreamFetcher>(weakSelf.lock());
                if (self && self->block) {
                    self->startFetch(self->block, true);
                }
            });
        } else if (auto completion = block) {
            // A reply that is still empty is reported without an error, and resolutionItems keeps
            // its earlier value.
            completion(nullptr);
        }
        return;
    }
    mReponse = reply;
    if (logger) {
        const auto& first = reply->data->front();
        logger->definition = definitionForFormat(first ? first->requestFormat : "");
    }
    // The direct items must be in tempItems before setUpParsers runs, because without any page to
    // parse it calls finish at once.
    auto direct = parseResults(command->results);
    tempItems.insert(tempItems.end(), direct.begin(), direct.end());
    setUpParsers(*reply);
}

std::vector<QVResolutionItemPtr> ExternalStreamFetcher::parseResults(const std::any& results) {
    auto* held = std::any_cast<std::shared_ptr<QVFetchStreamExternalResponse>>(&results);
    const auto reply = held ? *held : nullptr;
    const bool hasData = reply && reply->data;
    // Sent on every call, before the data check, so a reply without data is announced too.
    sendPlayPageUrlGetNotification(
        hasData && !reply->data->empty() && reply->data->front() ? reply->data->front()->pageUrl : "");
    if (!hasData) {
        return {};
    }
    // Entries of the same level share one list, and the map's ordering makes the items come out in
    // the order of the enum values.
    std::map<QVResolution, std::vector<std::string>> texts;
    for (const auto& entry : *reply->data) {
        if (!entry) {
            continue;
        }
        auto level = levelForFormat(entry->requestFormat);
        if (!level || !entry->streamList || entry->streamList->empty()) {
            continue;
        }
        auto& list = texts[*level];
        bool forIOS = lowered(entry->osType) == "ios";
        // Entries for "ios" are preferred when m3u8 is wanted, all others when mp4 is wanted.
        // Preferred lists go in front: for mp4, an ios entry [a, b] followed by another entry [c]
        // of the same level gives [c, a, b].
        bool matches = forIOS ? type == StreamType::m3u8 : type == StreamType::mp4;
        if (matches) {
            list.insert(list.begin(), entry->streamList->begin(), entry->streamList->end());
        } else {
            list.insert(list.end(), entry->streamList->begin(), entry->streamList->end());
        }
    }
    std::vector<QVResolutionItemPtr> items;
    for (const auto& [level, list] : texts) {
        std::vector<URL> urls;
        for (const auto& text : list) {
            if (auto url = directAddress(text)) {
                urls.push_back(*url);
            }
        }
        // A level whose texts all failed to convert yields no item, so an item made here has at
        // least one address.
        if (!urls.empty()) {
            items.push_back(std::make_shared<QVResolutionItem>(level, std::move(urls)));
        }
    }
    return items;
}

void ExternalStreamFetcher::setUpParsers(const QVFetchStreamExternalResponse& reply) {
    // Cancelling drops each old parser's completion, so a late page cannot reach this fetcher
    // through it.
    for (const auto& parser : localParsers) {
        parser->cancelFetch();
    }
    localParsers.clear();
    std::set<std::string> seen;
    for (const auto& entry : *reply.data) {
        if (!entry || !entry->apiList) {
            continue;
        }
        auto level = levelForFormat(entry->requestFormat);
        if (!level) {
            continue;
        }
        for (const auto& address : *entry->apiList) {
            // The set spans all entries, so a page listed under both "normal" and "high" is parsed
            // once, with the level of whichever entry comes first. It also keeps apiUrl unique in
            // localParsers, which parseDone relies on when it removes by address.
            if (!seen.insert(address).second || !urlFromText(address)) {
                continue;
            }
            auto parser = LocalStreamParser::initWithApiUrl(address, entry->header);
            parser->resolution = level;
            parser->streamUrl =
                entry->streamList && !entry->streamList->empty() ? entry->streamList->front() : std::string();
            parser->pageUrl = entry->pageUrl;
            parser->rule = entry->rule;
            localParsers.push_back(parser);
        }
    }
    if (localParsers.empty()) {
        finish();
        return;
    }
    // The fetcher owns its parsers and they keep this callback, so a strong pointer here would
    // form a cycle.
    std::weak_ptr<QVResolutionStreamFetcher> weakSelf = weak_from_this();
    // A copy: an answer may arrive while the list is still being walked and shrink it.
    auto parsers = localParsers;
    for (const auto& parser : parsers) {
        parser->fetchStreamWithBlock([weakSelf](const std::shared_ptr<LocalStreamParser>& answered,
                                                const std::optional<std::string>& urlPath) {
            if (auto self = std::static_pointer_cast<ExternalStreamFetcher>(weakSelf.lock())) {
                self->parseDone(answered, urlPath);
            }
        });
    }
}

void ExternalStreamFetcher::parseDone(const std::shared_ptr<LocalStreamParser>& parser,
                                      const std::optional<std::string>& urlPath) {
    if (!block) {
        QV_LOG_ERROR("");
    }
    // An answer from a parser that setUpParsers has already replaced must not add items or shorten
    // the current list.
    if (std::find(localParsers.begin(), localParsers.end(), parser) == localParsers.end()) {
        QV_LOG_ERROR("not in parsers: " + parser->apiUrl.value_or(""));
        return;
    }
    // A parser that found nothing skips this block but is still removed below; otherwise the fetch
    // would never finish.
    if (urlPath && parser->resolution) {
        if (auto url = urlFromText(*urlPath)) {
            auto item = std::find_if(tempItems.begin(), tempItems.end(), [&](const QVResolutionItemPtr& it) {
                return it->resolution == *parser->resolution;
            });
            // A page's address goes behind those already known for its level: [a] becomes [a, b].
            // A level not seen so far gets a new item at the end.
            if (item != tempItems.end()) {
                (*item)->urlList.push_back(*url);
            } else {
                tempItems.push_back(
                    std::make_shared<QVResolutionItem>(*parser->resolution, std::vector<URL>{*url}));
            }
        }
    }
    auto same = std::find_if(
        localParsers.begin(), localParsers.end(),
        [&](const std::shared_ptr<LocalStreamParser>& p) { return p->apiUrl == parser->apiUrl; });
    if (same != localParsers.end()) {
        // This drops only the list's reference; the caller's pointer keeps the parser alive until
        // the call returns.
        localParsers.erase(same);
    }
    if (localParsers.empty()) {
        finish();
    }
}

void ExternalStreamFetcher::finish() {
    // Stored before the completion runs, so the completion can read the items. The vector is
    // copied but the item objects are shared with tempItems. A null error is passed even when no
    // address was found.
    resolutionItems = tempItems;
    if (auto completion = block) {
        completion(nullptr);
    }
}
