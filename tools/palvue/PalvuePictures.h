#pragma once
// Pictures of the key window for the event script: one for each `picture NAME` command, and, when given a
// folder, one after every step that changed what the window shows, listed in the folder's "steps.tsv"
// (picture file, script line, window width and height in points, pixels per point, the step's command) in
// the order they were taken, so a gallery can show each step under its picture. Beside each NAME.png,
// NAME.drawn.tsv records what the picture shows as it was drawn (see RawWindowPicture::drawn), which
// palvue-check-pictures reads.

#include <cstdint>
#include <string>
#include <vector>

class PalvuePictures {
  public:
    // `folder` empty: no step pictures, and named pictures go to the current directory. A folder that
    // already lists pictures (the same home launched again) goes on after them.
    explicit PalvuePictures(std::string folder);

    const std::string& folder() const { return folder_; }
    // Writes NAME.png of the key window now; false with `reason` set when it cannot.
    bool writeNamed(const std::string& name, int line, const std::string& command, std::string& reason);
    // After a step: once no screen is coming or going (waiting up to kSettleSeconds of run-loop time), a
    // picture when the window shows something else than in the last one. A slide lasts a third of a
    // second; a sanitized build on a loaded machine took more than two to end one.
    void afterStep(int line, const std::string& command);
    static constexpr double kSettleSeconds = 10;

  private:
    bool write(const std::string& file, int line, const std::string& command, bool onlyWhenChanged,
               std::string& reason);

    std::string folder_;
    int taken_ = 0;
    // The pixels of the last picture taken, and the fingerprint of the window when last drawn.
    std::vector<std::uint32_t> last_;
    std::uint64_t lastFingerprint_ = 0;
};
