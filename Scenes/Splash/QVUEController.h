#pragma once
// The launch-picture controller: from the upgrade reply kept under "kUpgradeResponse" it answers whether a
// server-configured launch picture shows at this launch and which picture, and it keeps the configured
// picture in the start-picture folder (one file, named by a digest of its address). No state of its own:
// every answer is read afresh from the stored reply and the folder. Main thread; pictures are read on
// background queues.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

struct QVUpgradeRequest_Item;
struct QVUpgradeRequest_Item_launch;

class QVUEController {
  public:
    static QVUEController& sharedInstance();

    // Whether the stored configuration makes a launch picture active now.
    bool isUEStart() const;
    bool isShowStartImg() const { return isUEStart(); }
    // The stored picture when it reads as an image, else the bundle's default start picture.
    UIImagePtr getStartImg() const;
    // The same picture, read on a background queue and handed to `done` on the main queue.
    void startImgInBackground(std::function<void(UIImagePtr image)> done) const;
    // Fetches the configured picture unless its file holds a picture, and drops the pictures of older
    // replies.
    void downloadUEStartImg(const QVUpgradeRequest_Item& reply);
    // Fetches the address and writes the bytes to `path` when they read as a picture; nothing otherwise.
    void downloadImg(const std::string& address, const std::string& path);
    // Whether a file (or, without an address, the folder) exists at the picture path.
    bool isUEStartImgFileExsit() const;
    bool showNormalStartImg() const { return !isUEStartImgFileExsit(); }
    UIColorPtr getSeletedTitleColor() const;

    // The stored picture's file, when the stored reply names a picture and a file (not a folder) is there.
    static std::optional<std::string> storedStartImgFile();
    // The stored reply, or none when it is missing or unreadable.
    static std::shared_ptr<QVUpgradeRequest_Item> storedConfiguration();
    // Whether the launch window holds at `nowMilliseconds` (compared in single precision, both ends
    // inclusive; a bound that is not wholly a number counts as absent).
    static bool isActiveAt(const QVUpgradeRequest_Item_launch& launch, double nowMilliseconds);
    // The picture address of a reply: image_2x when present, else image_3x, and only an http or https one.
    static std::optional<std::string> startImgAddress(const QVUpgradeRequest_Item& reply);
    // The start-picture folder, "/" and the file name of the address (empty without an address).
    static std::string startImgPath(const std::optional<std::string>& address);
    // A file name for the address that no other address shares.
    static std::string fileNameForAddress(const std::string& address);
};
