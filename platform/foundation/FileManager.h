#pragma once
// File-system operations the app performs on its sandbox: existence, sizes, listings, folders, removal and
// whole-file atomic writes. Paths are UTF-8 text; file contents are byte strings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Error;

class FileManager {
  public:
    static FileManager& defaultManager();

    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    // Size in bytes of a regular file; empty for a folder or a missing file.
    std::optional<std::uint64_t> fileSizeAtPath(const std::string& path) const;
    // Sum of the sizes of all regular files below `path` (or of the file itself).
    std::uint64_t totalSizeAtPath(const std::string& path) const;
    // Names of the entries directly inside a folder, sorted; empty when it is not a folder.
    std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path,
                                                       std::shared_ptr<Error>* error = nullptr) const;
    // Paths relative to `path` of everything below it, recursively, sorted.
    std::vector<std::string> subpathsAtPath(const std::string& path) const;

    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               std::shared_ptr<Error>* error = nullptr) const;
    // Removes a file or a whole folder tree. Removing a missing item fails.
    bool removeItemAtPath(const std::string& path, std::shared_ptr<Error>* error = nullptr) const;
    bool moveItemAtPath(const std::string& from, const std::string& to,
                        std::shared_ptr<Error>* error = nullptr) const;

    // Whole contents of a file; empty when it cannot be read.
    std::optional<std::string> contentsAtPath(const std::string& path) const;
    // Writes `data` to `path`; when `atomically`, through a temporary file in the same folder renamed over
    // the target, so readers see the old or the new contents, never a part.
    bool writeToFile(const std::string& path, const std::string& data, bool atomically = true,
                     std::shared_ptr<Error>* error = nullptr) const;
};
