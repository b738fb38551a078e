#pragma once
// One reservation as the screens make it: the programme's id and its compact JSON, stored as an OrderItem
// row of the store. An id is stored once: a second reservation of a stored id is refused, so that one
// programme is never reminded twice.

#include <string>

class QVOrderItem {
  public:
    std::string id;
    std::string json;

    // Stores the row (reminded false) and saves, waiting for the write. False when a row of this id is
    // already stored or the store cannot be written.
    bool addToDB() const;
    // Deletes the first stored row of this id without saving; nothing when there is none.
    void removeFromDB() const;
};
