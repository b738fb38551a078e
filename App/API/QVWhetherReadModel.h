#pragma once
// Remembers across launches which voice comments the user has listened to: their ids, kept in the user
// defaults under "readKey". The list only grows.

#include <cstdint>

class QVWhetherReadModel {
  public:
    static constexpr const char* readKey = "readKey";

    // Records the id as listened; id 0 is ignored.
    static void addItem(std::int64_t commentId);
    static bool judgeWhetherRead(std::int64_t commentId);
};
