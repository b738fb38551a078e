#pragma once
// The one folder downloads may write to. Every path a request or the state file names is checked
// here before a file is made or removed, so that neither ".." nor a link can reach outside it.

#include <string>

namespace logic::download {

class DownloadRoot {
  public:
    // `root` empty: nothing is inside.
    explicit DownloadRoot(std::string root);

    // The path with links and ".." resolved (as far as it exists), when it lies strictly inside the
    // root; empty otherwise. A relative path is taken from the root.
    std::string confine(const std::string& path) const;
    bool contains(const std::string& path) const { return !confine(path).empty(); }
    // Removes a folder and what it holds, only when it lies strictly inside the root; links inside
    // are removed, never followed.
    bool removeTree(const std::string& path) const;
    // Removes one file (or link) inside the root.
    bool removeFile(const std::string& path) const;

    const std::string& path() const { return root_; }

  private:
    // The root with its links resolved, or empty when that failed.
    static std::string resolve(const std::string& root);
    // The path resolved, when it lies strictly inside `base`.
    std::string within(const std::string& base, const std::string& path) const;

    std::string root_;
    // Resolved once: a request then costs the resolution of its own path only. A root that moved since
    // is resolved again before a path is refused.
    std::string base_;
};

}  // namespace logic::download
