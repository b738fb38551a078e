#pragma once
// The app's sandbox folders. One home folder (env PALVUE_HOME, else ~/.palvue) holds Documents, Library,
// Library/Caches, Library/Preferences and tmp. The home is read on every call, so a test that points
// PALVUE_HOME elsewhere gets fresh folders; each folder is created when first asked for.

#include <string>

class Sandbox {
  public:
    static std::string homeDirectory();
    static std::string documentsDirectory();
    static std::string libraryDirectory();
    static std::string cachesDirectory();
    static std::string preferencesDirectory();
    // Ends without a slash, like the other folders.
    static std::string temporaryDirectory();
};
