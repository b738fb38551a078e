#pragma once
// One entry of the feedback chat in the store, kept as the compact JSON of its QVFeedbackItem. An entry
// without time stamp is kept once per type id; an entry with a time stamp is kept with it. The chat's own
// store also records whose conversation a row belongs to ("owner") and a key that names the entry once
// ("itemKey").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/QVDate.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/ManagedObjectContext.h"

class FeedbackItem : public ManagedObject {
  public:
    FeedbackItem() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    // For an entry without time stamp: its type id.
    std::int64_t id() const { return integerValue("id").value_or(0); }
    void setId(std::int64_t value) { setValue("id", value); }
    std::string jsonPresentation() const { return stringValue("jsonPresentation").value_or(""); }
    void setJsonPresentation(const std::string& value) { setValue("jsonPresentation", value); }
    // For an entry with a time stamp: that time stamp.
    std::optional<QVDate> timeStamp() const;
    void setTimeStamp(const std::optional<QVDate>& value);

    // The entry read from the JSON text; none when it is not a JSON object.
    std::shared_ptr<QVFeedbackItem> feedback() const;

    // Stores an entry and saves: one without time stamp and with a non-zero type id reuses the row of its
    // type id (found with "id=%@"), which is kept as it is; any other entry gets a new row. Returns the row,
    // or none when the store refused the save.
    static std::shared_ptr<FeedbackItem> store(ManagedObjectContext& context, const QVFeedbackItem& item);
};
