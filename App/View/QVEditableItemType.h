#pragma once
// What an editable list row shows of a record (a play-history entry or a favourite): title, optional
// category, three optional short texts, an optional poster address and an optional watched fraction; and
// what the list orders, groups and addresses it by: its time and its identity.

#include <optional>
#include <string>

class QVEditableItemType {
  public:
    virtual ~QVEditableItemType() = default;
    // Seconds since 1970; the list shows the newest first and groups rows by its calendar day.
    virtual double itemTimestamp() const = 0;
    // Handed back to the list's data source when the row is tapped or deleted.
    virtual std::string itemId() const = 0;
    // A mark the record carries for its owner; neither the list nor its cell reads it.
    virtual bool itemNewFlag() const = 0;
    virtual std::string itemTitle() const = 0;
    virtual std::optional<std::string> itemCategory() const = 0;
    // None is no text at all, which a record tells apart from an empty one; the cell shows both as blank.
    virtual std::optional<std::string> itemDescription() const = 0;
    virtual std::optional<std::string> itemLeftText() const = 0;
    virtual std::optional<std::string> itemRightText() const = 0;
    virtual std::optional<std::string> itemImageUrl() const = 0;
    // A fraction from 0 to 1.
    virtual std::optional<double> itemProgress() const = 0;
};
