#include "stream/OrvuStreamFetcher.h"

#include <map>

#include "App/API/Models/QVFetchStreamOrvuResponse.h"
#include "stream/QVFetchStreamCommand.h"

std::optional<QVResolution> OrvuStreamFetcher::levelForStreamType(const std::string& code) {
    using R = QVResolution;
    static const std::map<std::string, R> table{
        {"51", R::Super}, {"29", R::Super},  {"18", R::Super},  {"22", R::High},
        {"17", R::High},  {"16", R::Normal}, {"13", R::Normal}, {"58", R::Low},
        {"57", R::Low},   {"21", R::Low},    {"9", R::Low},     {"1", R::Low},
    };
    auto found = table.find(code);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::shared_ptr<QVFetchStreamCommand> OrvuStreamFetcher::createFetchCommand() {
    auto command = QVResolutionStreamFetcher::createFetchCommand();
    command->source = QVFetchStreamSource::Orvu;
    return command;
}

std::vector<QVResolutionItemPtr> OrvuStreamFetcher::parseResults(const std::any& results) {
    auto* reply = std::any_cast<std::shared_ptr<QVFetchStreamOrvuResponse>>(&results);
    if (!reply || !*reply || !(*reply)->data || (*reply)->data->empty()) {
        return {};
    }
    const auto& first = (*reply)->data->front();
    sendPlayPageUrlGetNotification(first ? first->url : "");
    if (!first || !first->infos) {
        return {};
    }
    std::map<QVResolution, std::vector<std::string>> texts;
    for (const auto& record : *first->infos) {
        if (!record) {
            continue;
        }
        auto level = levelForStreamType(record->vtype);
        if (!level) {
            continue;
        }
        auto& list = texts[*level];
        list.push_back(record->mainUrl);
        list.push_back(record->backUrl0);
        list.push_back(record->backUrl1);
    }
    std::vector<QVResolutionItemPtr> items;
    for (const auto& [level, list] : texts) {
        std::vector<URL> urls;
        for (const auto& text : list) {
            if (auto url = urlFromText(text + kAddressSuffix)) {
                urls.push_back(*url);
            }
        }
        if (!urls.empty()) {
            items.push_back(std::make_shared<QVResolutionItem>(level, std::move(urls)));
        }
    }
    return items;
}
