#include "stream/NetsStreamFetcher.h"

#include <map>

#include "App/API/Models/QVFetchStreamNetsResponse.h"
#include "stream/OrvuStreamFetcher.h"
#include "stream/QVFetchStreamCommand.h"

std::shared_ptr<QVFetchStreamCommand> NetsStreamFetcher::createFetchCommand() {
    auto command = QVResolutionStreamFetcher::createFetchCommand();
    command->source = QVFetchStreamSource::Nets;
    return command;
}

std::optional<URL> NetsStreamFetcher::addressFromText(const std::string& text) {
    if (isEncodeUrl(text)) {
        auto decoded = decodeBase64Url(text);
        return decoded ? urlFromText(*decoded) : std::nullopt;
    }
    return urlFromText(text);
}

std::vector<QVResolutionItemPtr> NetsStreamFetcher::parseResults(const std::any& results) {
    sendPlayPageUrlGetNotification("");
    auto* reply = std::any_cast<std::shared_ptr<QVFetchStreamNetsResponse>>(&results);
    if (!reply || !*reply || !(*reply)->data || !(*reply)->data->videoListModel) {
        return {};
    }
    const auto& list = *(*reply)->data->videoListModel;
    std::map<QVResolution, std::vector<std::string>> texts;
    for (const auto& stream :
         {list.video1, list.video2, list.video3, list.video4, list.video5, list.video6}) {
        if (!stream) {
            continue;
        }
        auto level = OrvuStreamFetcher::levelForStreamType(stream->vtype);
        if (!level) {
            continue;
        }
        auto& levelTexts = texts[*level];
        for (const auto* text : {&stream->mainUrl, &stream->backUrl1, &stream->backUrl2, &stream->backUrl3}) {
            levelTexts.push_back(*text);
        }
    }
    std::vector<QVResolutionItemPtr> items;
    for (const auto& [level, levelTexts] : texts) {
        std::vector<URL> urls;
        for (const auto& text : levelTexts) {
            if (auto url = addressFromText(text)) {
                urls.push_back(*url);
            }
        }
        if (!urls.empty()) {
            items.push_back(std::make_shared<QVResolutionItem>(level, std::move(urls)));
        }
    }
    return items;
}
