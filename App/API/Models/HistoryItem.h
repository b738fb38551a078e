#pragma once
// One play-history record in the store, kept as the compact JSON of its QVHistoryItem. Beside the JSON the
// row keeps the record's id and the ids of its videos in columns of their own, so a record is found by id
// whatever the spacing of the JSON text.

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVHistoryItem.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/ManagedObjectContext.h"

class HistoryItem : public ManagedObject {
  public:
    HistoryItem() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    std::string ownerID() const { return stringValue("ownerID").value_or(""); }
    void setOwnerID(const std::string& value) { setValue("ownerID", value); }
    double deleteFlag() const { return doubleValue("deleteFlag").value_or(0); }
    void setDeleteFlag(double value) { setValue("deleteFlag", value); }
    double syncFlag() const { return doubleValue("syncFlag").value_or(0); }
    void setSyncFlag(double value) { setValue("syncFlag", value); }

    std::string jsonPresentation() const { return stringValue("jsonPresentation").value_or(""); }
    // Stores the JSON text and the ids read from it.
    void setJsonPresentation(const std::string& json);

    // The record read from the JSON text; none when it is not a JSON object.
    std::shared_ptr<QVHistoryItem> history() const;
    // Stores the record as compact JSON (ill-formed UTF-8 in its texts written as U+FFFD).
    void setHistory(const QVHistoryItem& item);

    // An id as the store holds it: the JSON text keeps only well-formed UTF-8, so ill-formed bytes stand as
    // U+FFFD there, in the columns and in every record read back. Lookups take their ids through this, so
    // the id a record was made with and the id read back from its row find the same row.
    static std::string storedId(const std::string& id);

    // Rows whose record has this id (the JSON member "id").
    static std::vector<std::shared_ptr<HistoryItem>> findByRecordID(ManagedObjectContext& context,
                                                                    const std::string& id);
    // Rows whose record has a video with this global id (the JSON member "gvid" of one of its videos).
    static std::vector<std::shared_ptr<HistoryItem>> findByVideoID(ManagedObjectContext& context,
                                                                   const std::string& wanted);
};
