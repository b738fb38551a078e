#pragma once
// File-system chores of the download screens and items: sizes, existence of plain files, folders.

#include <cstdint>
#include <string>

class FileManagerUtils {
  public:
    // The size of the item at `path` (a folder's own size attribute too), 0 when nothing is there.
    static std::uint64_t fileSizeAtPath(const std::string& path);
    // The sum of fileSizeAtPath over every path below `path`, folders included; 0 when nothing is there.
    static std::uint64_t folderSizeAtPath(const std::string& path);
    // True for an existing item that is not a folder.
    static bool fileExist(const std::string& path);
    // Creates the folder with its missing parents unless a folder is there; errors are ignored.
    static void createFolderIfNotExist(const std::string& path);
    static std::string documentPath();
    // Removes a folder with its content; a plain file at the path is left alone.
    static void removeFolder(const std::string& path);
};
