#pragma once
// The unsent-message store: <Documents>/Unsent/<kind folder>/<pri>/<ext>/<milliseconds>, one serialized
// request per file. Files are written whole or not at all (temporary name, then rename), and the store is
// kept within a count and a byte bound by removing the oldest files, which the log reports.

#include <cstdint>
#include <string>
#include <vector>

namespace orlis {

struct StoredFile {
    std::string path;
    int typeIndex = 0;
    int pri = 0;
    int ext = 0;
    int64_t stamp = 0;
    int64_t bytes = 0;
    // Set aside: too large for a frame, so no attempt can ever send it. It stays in the store and counts
    // to its bounds, but the resend pass no longer reads it.
    bool tooLarge = false;
};

class UnsentStore {
  public:
    // The kind folders by type index.
    static const std::vector<std::string>& kindFolders();
    // <Documents>/Unsent.
    static std::string root();
    // The store of earlier builds under the caches folder, read once on upgrade.
    static std::string legacyRoot();
    static std::string folder(int typeIndex, int pri, int ext);

    // Writes the bytes under a fresh name in the folder; the path written, or "" on failure.
    static std::string write(int typeIndex, int pri, int ext, const std::string& bytes);
    // Marks a stored file as too large for a frame (see StoredFile::tooLarge); its path afterwards, or ""
    // when it could not be renamed.
    static std::string setAside(const std::string& path);
    // The files of one folder, oldest first; files still being written are left out.
    static std::vector<StoredFile> list(int typeIndex, int pri, int ext);
    // Every stored file, oldest first.
    static std::vector<StoredFile> all();
    // The numeric priority folders present under a kind.
    static std::vector<int> priorities(int typeIndex);
    // The numeric extension folders present under a kind and priority.
    static std::vector<int> extensions(int typeIndex, int pri);
    // Removes what holds no stored message: unknown kind folders, priority and extension folders that are
    // no number, stray files, leftovers of interrupted writes. Messages of priorities and extensions that
    // are never resent stay. Call it only while no save can run. Returns how many entries went.
    static int removeUnknown();
    // Removes the oldest files until both bounds hold; returns how many went.
    static int prune(int maxFiles, int64_t maxBytes);
    // Moves the files of the legacy store into this one; the legacy store goes only when all of them moved.
    static int migrateLegacy();
};

}  // namespace orlis
