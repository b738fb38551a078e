/*
 * Turns a path into its resolved form, and gives it back only when it lies strictly below one root
 * folder. Both removals go through that check and act on the path it returns, not on the one they
 * were given. An empty string stands for refusal or failure throughout.
 */
#include "engine/download/DownloadRoot.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace logic::download {

// root_ is declared before base_, so base_ is resolved from the filled member; the parameter has
// been moved from by then.
DownloadRoot::DownloadRoot(std::string root) : root_(std::move(root)), base_(resolve(root_)) {}

std::string DownloadRoot::resolve(const std::string& root) {
    if (root.empty())
        return std::string();
    std::error_code error;
    fs::path base = fs::weakly_canonical(fs::absolute(root, error), error);
    return error ? std::string() : base.string();
}

std::string DownloadRoot::confine(const std::string& path) const {
    if (root_.empty() || path.empty() || path.find('\0') != std::string::npos)
        return std::string();
    std::string inside = base_.empty() ? std::string() : within(base_, path);
    // A refused path is tried again only when the root now resolves elsewhere; an accepted one
    // costs a single resolution.
    if (inside.empty()) {
        const std::string now = resolve(root_);
        if (!now.empty() && now != base_)
            inside = within(now, path);
    }
    return inside;
}

std::string DownloadRoot::within(const std::string& baseText, const std::string& path) const {
    const fs::path base(baseText);
    std::error_code error;
    fs::path wanted = fs::path(path).is_absolute() ? fs::path(path) : fs::path(root_) / path;
    // Links of the parts that exist are followed before the comparison, so a link inside the root
    // that points out of it confines nothing.
    fs::path resolved = fs::weakly_canonical(wanted, error);
    if (error)
        return std::string();
    auto baseEnd = base.end();
    // Whole components are compared, not characters: with base /data/dl, the path /data/dl2/a
    // stops at dl2 and is refused, while /data/dl/a leaves rest at a. A rest at the end means the
    // root itself, refused too.
    auto [mismatch, rest] = std::mismatch(base.begin(), baseEnd, resolved.begin(), resolved.end());
    if (mismatch != baseEnd || rest == resolved.end())
        return std::string();
    for (auto part = rest; part != resolved.end(); ++part) {
        if (*part == ".." || *part == ".")
            return std::string();
    }
    return resolved.string();
}

bool DownloadRoot::removeTree(const std::string& path) const {
    std::string inside = confine(path);
    if (inside.empty())
        return false;
    std::error_code error;
    fs::remove_all(inside, error);
    return !error;
}

bool DownloadRoot::removeFile(const std::string& path) const {
    std::string inside = confine(path);
    if (inside.empty())
        return false;
    std::error_code error;
    // False as well when there was nothing to remove.
    return fs::remove(inside, error) && !error;
}

}  // namespace logic::download
