#pragma once
// The storage of one HLS download task: each object ("channel://name/17") is a file ("17.ts") in the
// task's folder, and at most 8 of them are open at once (the least recently written is closed first).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/front/storage/Bucket.h"

namespace logic::download {

class FileBlock;

class FileBucket : public core::storage::Bucket {
  public:
    static constexpr int kOpenBlocks = 8;

    FileBucket();
    ~FileBucket() override;

    void setup(int64_t expectedSize, const std::string& displayPath, const std::string& directory);
    bool open() override;
    bool close() override;
    bool exists(const std::string& key) override;
    bool isMarked(const std::string& key) override;
    int64_t read(const std::string& key, int64_t offset, char* buffer, int64_t length) override;
    using core::storage::Bucket::read;
    bool write(const std::string& key, int64_t offset, const char* data, int64_t length) override;
    bool reserve(const std::string& key, int64_t size) override;
    bool mark(const std::string& key, bool flag) override;
    bool remove(const std::string& key) override;
    // Closes the oldest-written block other than `key`; 1 when one was closed.
    int closeExpired(const std::string& key);
    // Closes and forgets one block; its file stays.
    void closeObject(const std::string& key);

    // The file of an object: its last name part followed by ".ts", in the folder.
    std::string pathOf(const std::string& key) const;
    size_t openBlocks() const { return blocks_.size(); }

    // Told the error number when a block could not be written (a full disk): the task, not the
    // piece, has failed then.
    std::function<void(int error)> onWriteFailed;

  private:
    std::shared_ptr<FileBlock> block(const std::string& key, bool mustExist);

    int64_t expectedSize_ = 0;
    std::string displayPath_;
    std::string directory_;
    std::map<std::string, std::shared_ptr<FileBlock>> blocks_;
};

}  // namespace logic::download
