/*
 * Binds each favourites operation to its address on the user host and reduces its reply to the
 * model handed to the caller. Constructors set the address, and responseToModel runs on the reply
 * text. An empty std::any stands for a reply that is missing or cannot be used, so callers must
 * test the cast before using the model.
 */
#include "Scenes/Favorite/QVFavorRequests.h"

#include "App/API/Models/QVAddFavorRequest_Item.h"
#include "App/API/Models/QVBatchDeleteFavorRequest_Item.h"
#include "App/API/Models/QVDeleteFavorRequest_Item.h"
#include "App/API/Models/QVIsFavorRequest_Item.h"
#include "App/API/QVMapper.h"
#include "Scenes/Favorite/QVFavorReplies.h"

namespace {

// The host is read when a request is constructed, so a request made before the hosts are set keeps
// the bare path as its address.
std::string favorEndpoint(const char* path) {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    return (hosts ? hosts->user : std::string()) + path;
}

// The code is passed on without judging it, so "20001" or a failure code reaches the caller just
// as "0" does, and success is decided there.
template <class Reply>
std::any favorReplyCode(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto reply = QVMapper<Reply>::fromJSONString(*text);
    if (!reply || !reply->code) {
        return {};
    }
    return *reply->code;
}

}  // namespace

QVAddFavorRequest::QVAddFavorRequest() {
    urlHeader = favorEndpoint("/tovik/addcollection");
}

std::any QVAddFavorRequest::responseToModel(const std::optional<std::string>& text) {
    return favorReplyCode<QVAddFavorRequest_Item>(text);
}

QVIsFavorRequest::QVIsFavorRequest() {
    urlHeader = favorEndpoint("/tovik/checkcollection");
}

std::any QVIsFavorRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto reply = QVMapper<QVIsFavorRequest_Item>::fromJSONString(*text);
    if (reply && reply->data && reply->data->existing == 0) {
        // The std::string is explicit because any_cast matches the exact type: a plain literal
        // would be stored as a pointer and QVFavorModel would read it as no answer.
        return std::string("0");
    }
    return {};
}

QVDeleteFavorRequest::QVDeleteFavorRequest() {
    urlHeader = favorEndpoint("/tovik/removecollection");
}

std::any QVDeleteFavorRequest::responseToModel(const std::optional<std::string>& text) {
    return favorReplyCode<QVDeleteFavorRequest_Item>(text);
}

QVCollectionIDListRequest::QVCollectionIDListRequest() {
    urlHeader = favorEndpoint("/tovik/collectionidlist");
}

std::any QVCollectionIDListRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    if (auto reply = favorAlbumIds(*text)) {
        return std::move(*reply);
    }
    return {};
}

QVBatchDeleteFavorRequest::QVBatchDeleteFavorRequest() {
    urlHeader = favorEndpoint("/tovik/batchcollection");
}

QVHTTPClient::ParameterEncoding QVBatchDeleteFavorRequest::parameterEncoding() const {
    return QVHTTPClient::ParameterEncoding::JSON;
}

std::any QVBatchDeleteFavorRequest::responseToModel(const std::optional<std::string>& text) {
    return favorReplyCode<QVBatchDeleteFavorRequest_Item>(text);
}

QVCollectionlistRequest::QVCollectionlistRequest() {
    urlHeader = favorEndpoint("/tovik/collectionlist");
}

// The page size is fixed here, so callers choose only where the page starts.
QVParams QVCollectionlistRequest::specialParameters() const {
    return {{"limit", 20}};
}

std::any QVCollectionlistRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    if (auto page = favorListPage(*text)) {
        // The std::any holds a QVFavorItemModel by value, and callers must cast to exactly that
        // type.
        return *page;
    }
    return {};
}
