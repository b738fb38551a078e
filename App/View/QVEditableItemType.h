#pragma once
// What an editable list row shows of a record (a play-history entry or a favourite): title, optional
// category, three short texts, an optional poster address and an optional watched fraction.

#include <optional>
#include <string>

class QVEditableItemType {
  public:
    virtual ~QVEditableItemType() = default;
    virtual std::string itemTitle() const = 0;
    virtual std::optional<std::string> itemCategory() const = 0;
    virtual std::string itemDescription() const = 0;
    virtual std::string itemLeftText() const = 0;
    virtual std::string itemRightText() const = 0;
    virtual std::optional<std::string> itemImageUrl() const = 0;
    // A fraction from 0 to 1.
    virtual std::optional<double> itemProgress() const = 0;
};
