#pragma once
// Helpers shared by every test executable: a throw-away sandbox folder, the source tree's location
// and lookup of the outside tools (ffprobe, openssl, sqlite3, ...) that some tests check output with.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system temporary folder, removed with the object. When `setHome` is true,
// PALVUE_HOME points at it for the object's life, so the sandbox folders of the app live inside it.
class TempHome {
  public:
    explicit TempHome(bool setHome = true);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool setHome_;
    std::string previousHome_;
    bool hadPreviousHome_ = false;
};

// The repository root, from PALVUE_SOURCE_DIR (set by CTest) or the compiled-in path.
std::filesystem::path sourceDir();

// The full path of an executable on PATH, or empty when it is not installed.
std::string findTool(const std::string& name);

// Runs a shell command, returns its exit status and puts its standard output in `out`.
int runCommand(const std::string& command, std::string* out = nullptr);

// Asks `done` every few milliseconds until it holds, each ask a look at a live server or file; `bound`
// is a safety net against a hang, far above any real wait. Whether `done` held.
bool pollUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(120));

// The decoding times ffprobe reads of the packets of `url`, by stream index; `options` (which streams,
// how far) come before the address, and ffprobe's output goes to `out`.
std::map<int, std::vector<double>> probePacketTimes(const std::string& ffprobe, const std::string& options,
                                                    const std::string& url, std::string* out = nullptr);

std::string readFile(const std::filesystem::path& path);
// A PNG of that size, every pixel transparent.
std::string pngPicture(int width, int height);
void writeFile(const std::filesystem::path& path, const std::string& data);

}  // namespace testing_support
