/*
 * Keeps one shared context for the whole process behind a mutex: set-up puts a newly opened
 * store's context in place, the accessor copies the pointer out and clean-up empties it.
 */
#include "platform/coredata/CoreDataStack.h"

#include "platform/foundation/Sandbox.h"

std::mutex CoreDataStack::mutex_;
std::shared_ptr<ManagedObjectContext> CoreDataStack::context_;

std::filesystem::path CoreDataStack::storeFile(const std::string& storeName) {
    return std::filesystem::path(Sandbox::documentsDirectory()) / storeName;
}

bool CoreDataStack::setupWithStoreNamed(const std::string& storeName) {
    std::filesystem::path name(storeName);
    if (storeName.empty() || name.has_parent_path() || name == "." || name == "..") {
        return false;
    }
    // Opened before the lock is taken; if that fails, null is stored, so an earlier context is let
    // go as well.
    auto context = ManagedObjectContext::open(storeFile(storeName));
    std::lock_guard lock(mutex_);
    context_ = std::move(context);
    return context_ != nullptr;
}

std::shared_ptr<ManagedObjectContext> CoreDataStack::defaultContext() {
    std::lock_guard lock(mutex_);
    return context_;
}

void CoreDataStack::cleanUp() {
    std::lock_guard lock(mutex_);
    context_.reset();
}
