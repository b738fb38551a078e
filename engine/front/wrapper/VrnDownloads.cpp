#include "engine/front/wrapper/VrnDownloads.h"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnNetBroadcastReceiver.h"
#include "engine/front/wrapper/VrnService.h"
#include "engine/front/wrapper/VrnSystemLog.h"
#include "engine/front/wrapper/VrnUrl.h"
#include "platform/foundation/Error.h"

namespace {

std::string textOf(const nlohmann::json& value) {
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

int64_t numberOf(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number())
        return static_cast<int64_t>(value.get<double>());
    if (value.is_string())
        return std::strtoll(value.get<std::string>().c_str(), nullptr, 10);
    return value.is_boolean() && value.get<bool>() ? 1 : 0;
}

double realOf(const nlohmann::json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return std::strtod(value.get<std::string>().c_str(), nullptr);
    return 0;
}

}  // namespace

bool VrnDownloadItem::setField(const std::string& key, const nlohmann::json& value) {
    std::string name = !key.empty() && key.back() == '_' ? key.substr(0, key.size() - 1) : key;
    struct Text {
        const char* name;
        std::string VrnDownloadItem::*field;
    };
    static const Text kTexts[] = {
        {"apptag", &VrnDownloadItem::apptag_},       {"taskid", &VrnDownloadItem::taskid_},
        {"stateName", &VrnDownloadItem::stateName_}, {"url", &VrnDownloadItem::url_},
        {"filename", &VrnDownloadItem::filename_},   {"filepathTmp", &VrnDownloadItem::filepathTmp_},
        {"filepath", &VrnDownloadItem::filepath_},   {"createTime", &VrnDownloadItem::createTime_},
        {"fileext", &VrnDownloadItem::fileext_},     {"expireTime", &VrnDownloadItem::expireTime_},
        {"base64Url", &VrnDownloadItem::base64Url_}, {"other", &VrnDownloadItem::other_}};
    for (const auto& entry : kTexts) {
        if (name == entry.name) {
            this->*entry.field = textOf(value);
            return true;
        }
    }
    struct Int {
        const char* name;
        int VrnDownloadItem::*field;
    };
    static const Int kInts[] = {{"removedState", &VrnDownloadItem::removedState_},
                                {"priority", &VrnDownloadItem::priority_},
                                {"errorCode", &VrnDownloadItem::errorCode_},
                                {"fileErrorCode", &VrnDownloadItem::fileErrorCode_}};
    for (const auto& entry : kInts) {
        if (name == entry.name) {
            this->*entry.field = static_cast<int>(numberOf(value));
            return true;
        }
    }
    struct Long {
        const char* name;
        int64_t VrnDownloadItem::*field;
    };
    static const Long kLongs[] = {{"state", &VrnDownloadItem::state_},
                                  {"finishedSize", &VrnDownloadItem::finishedSize_},
                                  {"size", &VrnDownloadItem::size_},
                                  {"downloadRate", &VrnDownloadItem::downloadRate_}};
    if (name == "state" && value.is_string()) {
        // The engine names a task's state in words; the number stays 0 then.
        const std::string& text = value.get_ref<const std::string&>();
        char* end = nullptr;
        state_ = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0')
            stateName_ = text;
        return true;
    }
    for (const auto& entry : kLongs) {
        if (name == entry.name) {
            this->*entry.field = numberOf(value);
            return true;
        }
    }
    if (name == "progress") {
        progress_ = static_cast<float>(realOf(value));
        return true;
    }
    return false;
}

VrnDownloads::VrnDownloads(const std::shared_ptr<VrnService>& service, const std::string& apptag,
                           const std::string& other)
    : apptag_(apptag), other_(other) {
    vrnSetSharedService(service);
}

VrnDownloads::~VrnDownloads() {
    stopListener();
    if (listener_.joinable())
        listener_.join();
}

int VrnDownloads::port() const {
    auto service = vrnSharedService();
    return service ? service->port() : 0;
}

void VrnDownloads::startListener() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listener_.joinable() || cancelled_)
        return;
    listener_ = std::thread([this] { startLoadXml(); });
}

void VrnDownloads::stopListener() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

void VrnDownloads::startLoadXml() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!cancelled_) {
        lock.unlock();
        readXml();
        lock.lock();
        wake_.wait_for(lock, std::chrono::seconds(2), [this] { return cancelled_; });
    }
}

void VrnDownloads::readXml() {
    // The engine answers this request with JSON whatever format is asked for.
    std::string address = "http://127.0.0.1:" + std::to_string(port()) + "/state/downloads?format=xml";
    VrnReply reply = vrnGet(address, 60);
    if (reply.body && !reply.body->empty())
        applyReply(*reply.body);
}

bool VrnDownloads::applyReply(const std::string& body) {
    auto reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        return false;
    const nlohmann::json* resources = nullptr;
    if (reply.contains("state") && reply["state"].is_object() && reply["state"].contains("resources"))
        resources = &reply["state"]["resources"];
    else if (reply.contains("resources"))
        resources = &reply["resources"];
    if (resources == nullptr || !resources->is_array())
        return false;
    std::vector<VrnDownloadItem> items;
    for (const auto& resource : *resources) {
        if (!resource.is_object())
            continue;
        VrnDownloadItem item;
        for (const auto& [name, value] : resource.items())
            item.setField(name, value);
        items.push_back(std::move(item));
    }
    setItems(std::move(items));
    return true;
}

std::vector<VrnDownloadItem> VrnDownloads::items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

void VrnDownloads::setItems(std::vector<VrnDownloadItem> items) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_ = std::move(items);
}

bool VrnDownloads::add(const std::string& url, const std::string& filePath, const std::string& fileDesc,
                       const std::string&) {
    // Every value is escaped: a path or description holding "&" or "#" must not cut the query short.
    std::string address = "http://127.0.0.1:" + std::to_string(port()) +
                          "/download/add?file_hold=1&enc=base64&filepath=" + vrnEscapeUrl(filePath) +
                          "&apptag=" + vrnEscapeUrl(apptag_) + "&name=" + vrnEscapeUrl(fileDesc) +
                          "&url=" + vrnEscapeUrl(vrnBase64Text(url));
    return httpGet(address);
}

std::string VrnDownloads::getHttpUrl(const std::string& verb, const VrnDownloadItem& item) const {
    return "http://127.0.0.1:" + std::to_string(port()) + "/download/" + verb +
           "?apptag_=" + vrnEscapeUrl(apptag_) + "&taskid=" + vrnEscapeUrl(item.taskid_);
}

bool VrnDownloads::httpGet(const std::string& address) const {
    VrnReply reply = vrnGet(address, 60);
    if (!reply.error)
        return true;
    vrnSystemLog("Http request failed:" + reply.error->localizedDescription());
    return false;
}
