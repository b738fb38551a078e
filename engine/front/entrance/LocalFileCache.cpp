#include "engine/front/entrance/LocalFileCache.h"

namespace core::entrance {

bool LocalFileCache::matches(const Entry& entry, const struct stat& info) {
    return entry.device == info.st_dev && entry.inode == info.st_ino && entry.size == info.st_size &&
           entry.modified.tv_sec == info.st_mtim.tv_sec && entry.modified.tv_nsec == info.st_mtim.tv_nsec &&
           entry.changed.tv_sec == info.st_ctim.tv_sec && entry.changed.tv_nsec == info.st_ctim.tv_nsec;
}

std::shared_ptr<const std::string> LocalFileCache::find(const std::string& path, const struct stat& info) {
    auto found = index_.find(path);
    if (found == index_.end())
        return nullptr;
    auto entry = found->second;
    if (!matches(*entry, info)) {
        drop(entry);
        return nullptr;
    }
    entries_.splice(entries_.begin(), entries_, entry);
    return entry->contents;
}

void LocalFileCache::store(const std::string& path, const struct stat& info,
                           std::shared_ptr<const std::string> contents) {
    if (!contents || contents->size() > maxEntryBytes_ || contents->size() > maxTotalBytes_ ||
        static_cast<off_t>(contents->size()) != info.st_size)
        return;
    time_t settled = std::time(nullptr) - kSettleSeconds;
    if (info.st_mtim.tv_sec >= settled || info.st_ctim.tv_sec >= settled)
        return;
    auto found = index_.find(path);
    if (found != index_.end())
        drop(found->second);
    while (!entries_.empty() && totalBytes_ + contents->size() > maxTotalBytes_)
        drop(std::prev(entries_.end()));
    totalBytes_ += contents->size();
    entries_.push_front(
        Entry{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, std::move(contents)});
    index_[path] = entries_.begin();
}

void LocalFileCache::drop(std::list<Entry>::iterator entry) {
    totalBytes_ -= entry->contents->size();
    index_.erase(entry->path);
    entries_.erase(entry);
}

}  // namespace core::entrance
