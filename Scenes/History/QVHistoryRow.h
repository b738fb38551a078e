#pragma once
// A play-history record as a row of the editable list: its record date, its identity, its display title,
// its label as category and how far it was watched as the left caption.

#include <memory>

#include "App/API/Models/QVHistoryItem.h"
#include "App/View/QVEditableItemType.h"

class QVHistoryRow : public QVEditableItemType {
  public:
    explicit QVHistoryRow(std::shared_ptr<QVHistoryItem> record) : record(std::move(record)) {}
    const std::shared_ptr<QVHistoryItem> record;

    double itemTimestamp() const override;
    std::string itemId() const override;
    bool itemNewFlag() const override { return false; }
    std::string itemTitle() const override;
    std::optional<std::string> itemCategory() const override;
    std::optional<std::string> itemDescription() const override { return std::nullopt; }
    // Always a caption: how far the record was watched.
    std::optional<std::string> itemLeftText() const override;
    std::optional<std::string> itemRightText() const override { return std::nullopt; }
    std::optional<std::string> itemImageUrl() const override;
    std::optional<double> itemProgress() const override { return std::nullopt; }
};
