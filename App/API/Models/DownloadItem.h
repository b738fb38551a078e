#pragma once
// One offline download in the store.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVDate.h"
#include "platform/coredata/ManagedObject.h"

class DownloadItem : public ManagedObject {
  public:
    DownloadItem() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    // The raw value of QVDownloadItemStatus.
    std::int64_t status() const { return integerValue("status").value_or(0); }
    void setStatus(std::int64_t value) { setValue("status", value); }
    std::optional<QVDate> startTime() const;
    void setStartTime(const std::optional<QVDate>& value);
    std::string aid() const { return stringValue("aid").value_or(""); }
    void setAid(const std::string& value) { setValue("aid", value); }
    std::string vid() const { return stringValue("vid").value_or(""); }
    void setVid(const std::string& value) { setValue("vid", value); }
    std::string key() const { return stringValue("key").value_or(""); }
    void setKey(const std::string& value) { setValue("key", value); }
    std::string type() const { return stringValue("type").value_or(""); }
    void setType(const std::string& value) { setValue("type", value); }
    std::string source() const { return stringValue("source").value_or(""); }
    void setSource(const std::string& value) { setValue("source", value); }
    std::string label() const { return stringValue("label").value_or(""); }
    void setLabel(const std::string& value) { setValue("label", value); }
    std::string destinationPath() const { return stringValue("destinationPath").value_or(""); }
    void setDestinationPath(const std::string& value) { setValue("destinationPath", value); }
    std::string vtitle() const { return stringValue("vtitle").value_or(""); }
    void setVtitle(const std::string& value) { setValue("vtitle", value); }
    std::string atitle() const { return stringValue("atitle").value_or(""); }
    void setAtitle(const std::string& value) { setValue("atitle", value); }
    std::string vimage() const { return stringValue("vimage").value_or(""); }
    void setVimage(const std::string& value) { setValue("vimage", value); }
    std::string aimage() const { return stringValue("aimage").value_or(""); }
    void setAimage(const std::string& value) { setValue("aimage", value); }
    bool watchFlag() const { return boolValue("watchFlag").value_or(false); }
    void setWatchFlag(bool value) { setValue("watchFlag", value); }
    // The raw value of QVDownloadItemType.
    std::int64_t fileType() const { return integerValue("fileType").value_or(0); }
    void setFileType(std::int64_t value) { setValue("fileType", value); }
    // The chosen resolution level plus one; 0 when no level is chosen.
    std::int64_t fetcherItemPriority() const { return integerValue("fetcherItemPriority").value_or(0); }
    void setFetcherItemPriority(std::int64_t value) { setValue("fetcherItemPriority", value); }
    std::int64_t cid() const { return integerValue("cid").value_or(0); }
    void setCid(std::int64_t value) { setValue("cid", value); }
    std::string order() const { return stringValue("order").value_or(""); }
    void setOrder(const std::string& value) { setValue("order", value); }
    // Play position in seconds.
    double playTime() const { return doubleValue("playTime").value_or(0); }
    void setPlayTime(double value) { setValue("playTime", value); }
    double finishTime() const { return doubleValue("finishTime").value_or(0); }
    void setFinishTime(double value) { setValue("finishTime", value); }
    std::uint64_t totalBytes() const {
        return static_cast<std::uint64_t>(integerValue("totalBytes").value_or(0));
    }
    void setTotalBytes(std::uint64_t value) { setValue("totalBytes", static_cast<std::int64_t>(value)); }

    // Stores the chosen resolution level (0 to 4) as fetcherItemPriority, or 0 when none is chosen.
    void setResolutionLevel(std::optional<std::int64_t> level);
    // The chosen level, or none when fetcherItemPriority is 0.
    std::optional<std::int64_t> resolutionLevel() const;
};
