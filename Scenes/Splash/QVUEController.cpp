#include "Scenes/Splash/QVUEController.h"

#include <chrono>
#include <cstdlib>

#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/AppDelegate.h"
#include "App/UtilHelper.h"
#include "App/View/ImageLoader.h"
#include "App/View/UIImage+QV.h"
#include "platform/crypto/MD5.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// A window bound as the service writes it: the whole text a number (C syntax), else absent.
std::optional<float> splashWindowBound(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    for (unsigned char c : *text) {
        if (c >= 0x80 || c == ' ' || (c >= '\t' && c <= '\r')) {
            return std::nullopt;
        }
    }
    const char* begin = text->c_str();
    char* end = nullptr;
    float value = std::strtof(begin, &end);
    if (end != begin + text->size()) {
        return std::nullopt;
    }
    return value;
}

bool splashIsWebAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

}  // namespace

QVUEController& QVUEController::sharedInstance() {
    static QVUEController controller;
    return controller;
}

std::shared_ptr<QVUpgradeRequest_Item> QVUEController::storedConfiguration() {
    auto stored = UserDefaults::standardUserDefaults()->objectForKey(AppDelegate::kUpgradeResponseKey);
    if (!stored.is_string()) {
        return nullptr;
    }
    return QVMapper<QVUpgradeRequest_Item>::fromJSONString(stored.get<std::string>());
}

bool QVUEController::isActiveAt(const QVUpgradeRequest_Item_launch& launch, double nowMilliseconds) {
    if (!launch.switchon || *launch.switchon != 1) {
        return false;
    }
    auto now = static_cast<float>(nowMilliseconds);
    auto start = splashWindowBound(launch.tStartDate);
    auto end = splashWindowBound(launch.tEndDate);
    if ((!start || *start < now) && end && now < *end) {
        return true;
    }
    return (start && *start == now) || (end && *end == now);
}

bool QVUEController::isUEStart() const {
    auto reply = storedConfiguration();
    if (!reply || !reply->launch) {
        return false;
    }
    auto since = std::chrono::system_clock::now().time_since_epoch();
    double now = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(since).count()) * 1000;
    return isActiveAt(*reply->launch, now);
}

std::optional<std::string> QVUEController::startImgAddress(const QVUpgradeRequest_Item& reply) {
    if (!reply.launch) {
        return std::nullopt;
    }
    const auto& chosen = reply.launch->image_2x ? reply.launch->image_2x : reply.launch->image_3x;
    if (!chosen || !splashIsWebAddress(*chosen)) {
        return std::nullopt;
    }
    return chosen;
}

std::string QVUEController::fileNameForAddress(const std::string& address) {
    // Dropping "/" and "." (the old naming) gave "http://a.b/c" and "http://ab/c" one file; a digest of
    // the whole address does not, and it keeps long addresses within a file name's length.
    return MD5::hex(address) + "-" + std::to_string(address.size());
}

std::string QVUEController::startImgPath(const std::optional<std::string>& address) {
    return UtilHelper::getUEStartImgPath() + "/" + (address ? fileNameForAddress(*address) : std::string());
}

bool QVUEController::isUEStartImgFileExsit() const {
    auto reply = storedConfiguration();
    auto address = reply ? startImgAddress(*reply) : std::nullopt;
    return FileManager::defaultManager().fileExistsAtPath(startImgPath(address));
}

std::optional<std::string> QVUEController::storedStartImgFile() {
    auto reply = storedConfiguration();
    if (auto address = reply ? startImgAddress(*reply) : std::nullopt) {
        bool isDirectory = false;
        auto path = startImgPath(address);
        if (FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && !isDirectory) {
            return path;
        }
    }
    return std::nullopt;
}

UIImagePtr QVUEController::getStartImg() const {
    if (auto path = storedStartImgFile()) {
        if (auto image = UIImage::imageWithContentsOfFile(*path)) {
            return image;
        }
    }
    return imageWithName(UtilHelper::kDefaultStartImageName);
}

void QVUEController::startImgInBackground(std::function<void(UIImagePtr image)> done) const {
    auto path = storedStartImgFile();
    DispatchQueue::global().async([path, done = std::move(done)]() mutable {
        auto image = path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
        DispatchQueue::main().async([image, done = std::move(done)] {
            if (done) {
                done(image ? image : imageWithName(UtilHelper::kDefaultStartImageName));
            }
        });
    });
}

void QVUEController::downloadUEStartImg(const QVUpgradeRequest_Item& reply) {
    auto address = startImgAddress(reply);
    auto& files = FileManager::defaultManager();
    auto folder = UtilHelper::getUEStartImgPath();
    // This reply replaces the stored one, so only its picture can ever show again: the pictures of earlier
    // replies would otherwise pile up for ever.
    for (const auto& name : files.contentsOfDirectoryAtPath(folder)) {
        if (!address || name != fileNameForAddress(*address)) {
            files.removeItemAtPath(folder + "/" + name);
        }
    }
    if (!reply.launch || (reply.launch->switchon && *reply.launch->switchon == 0) || !address) {
        return;
    }
    auto path = startImgPath(address);
    // Whether the kept file still reads as a picture is a decode: off the main thread.
    DispatchQueue::global().async([this, address = *address, path, folder] {
        auto& files = FileManager::defaultManager();
        if (files.fileExistsAtPath(path)) {
            // A file that does not read as a picture would otherwise keep the default picture for good.
            if (UIImage::imageWithContentsOfFile(path)) {
                return;
            }
            files.removeItemAtPath(path);
        }
        if (!files.createDirectoryAtPath(folder, true)) {
            return;
        }
        downloadImg(address, path);
    });
}

void QVUEController::downloadImg(const std::string& address, const std::string& path) {
    DispatchQueue::global().async([address, path] {
        auto loader = ImageLoader::sharedLoader();
        loader->imageForUrl(address, [loader, path](UIImagePtr image, const std::string& url) {
            // The loader keeps any reply; only bytes that read as a picture (the image made from them)
            // become the start picture.
            auto bytes = loader->cache.objectForKey(url);
            if (!image || !bytes) {
                return;
            }
            FileManager::defaultManager().writeToFile(path, *bytes, true);
        });
    });
}

UIColorPtr QVUEController::getSeletedTitleColor() const {
    return UIColor::colorWithHexString("#FF1E27");
}
