#pragma once
// One stored message of the message centre, owned by the user it was fetched for and keyed by what it
// says, so fetching the same message again updates its row instead of adding another. `isSelected` and
// `sorted` are in-memory flags of the list, never stored.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVDate.h"
#include "platform/coredata/ManagedObject.h"

struct BaseMsg;

class UseMsg : public ManagedObject {
  public:
    UseMsg() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    // The identity of a reply item for one owner: every field the service sends.
    static std::string keyOf(const std::string& owner, const BaseMsg& msg);
    // Copies the reply item's fields (a missing time leaves `time` unset).
    void fill(const std::string& owner, const BaseMsg& msg);

    std::string owner() const { return stringValue("owner").value_or(""); }
    std::int64_t type() const { return integerValue("type").value_or(0); }
    std::string title() const { return stringValue("title").value_or(""); }
    std::string content() const { return stringValue("content").value_or(""); }
    std::int64_t contentType() const { return integerValue("contentType").value_or(0); }
    std::int64_t contentSeconds() const { return integerValue("contentSeconds").value_or(0); }
    std::string desc() const { return stringValue("desc").value_or(""); }
    std::int64_t descSeconds() const { return integerValue("descSeconds").value_or(0); }
    std::optional<QVDate> time() const;
    std::string headurl() const { return stringValue("headurl").value_or(""); }
    std::string url() const { return stringValue("url").value_or(""); }
    std::string source() const { return stringValue("source").value_or(""); }
    std::string vid() const { return stringValue("vid").value_or(""); }
    std::string aid() const { return stringValue("aid").value_or(""); }
    std::int64_t category_id() const { return integerValue("category_id").value_or(0); }
    std::int64_t content_type() const { return integerValue("content_type").value_or(0); }
    std::string video_title() const { return stringValue("video_title").value_or(""); }

    bool isSelected = false;
    bool sorted = false;
};
