#pragma once
// The process's persistence set-up: opens one named store in the sandbox's Documents folder and hands out
// its context. Set up once at launch, cleaned up at termination (unsaved changes are then dropped).

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/coredata/ManagedObjectContext.h"

class CoreDataStack {
  public:
    // Opens (creating when missing) the store file of that name; false when the name is not a plain file
    // name or the file cannot be opened. A damaged file is kept aside and a new store started (see
    // ManagedObjectContext::open). Setting up again replaces the previous store.
    static bool setupWithStoreNamed(const std::string& storeName);
    // The context of the store; empty before set-up and after clean-up.
    static std::shared_ptr<ManagedObjectContext> defaultContext();
    static void cleanUp();
    // Where a store of that name lives: the Documents folder of the sandbox.
    static std::filesystem::path storeFile(const std::string& storeName);

  private:
    static std::mutex mutex_;
    static std::shared_ptr<ManagedObjectContext> context_;
};
