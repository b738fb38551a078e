#include "App/API/FileManagerUtils.h"

#include <sys/stat.h>

#include <filesystem>

#include "App/API/LevelledLogger.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"

std::uint64_t FileManagerUtils::fileSizeAtPath(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t FileManagerUtils::folderSizeAtPath(const std::string& path) {
    auto& manager = FileManager::defaultManager();
    if (!manager.fileExistsAtPath(path)) {
        return 0;
    }
    std::uint64_t total = 0;
    for (const auto& sub : manager.subpathsAtPath(path)) {
        total += fileSizeAtPath((std::filesystem::path(path) / sub).string());
    }
    return total;
}

bool FileManagerUtils::fileExist(const std::string& path) {
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && !isDirectory;
}

void FileManagerUtils::createFolderIfNotExist(const std::string& path) {
    bool isDirectory = false;
    auto& manager = FileManager::defaultManager();
    if (manager.fileExistsAtPath(path, &isDirectory) && isDirectory) {
        return;
    }
    manager.createDirectoryAtPath(path, true);
}

std::string FileManagerUtils::documentPath() {
    return Sandbox::documentsDirectory();
}

void FileManagerUtils::removeFolder(const std::string& path) {
    bool isDirectory = false;
    auto& manager = FileManager::defaultManager();
    if (manager.fileExistsAtPath(path, &isDirectory) && isDirectory) {
        if (!manager.removeItemAtPath(path)) {
            QV_LOG_INFO("remove folder failed");
        }
    }
}
