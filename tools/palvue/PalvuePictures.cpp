#include "tools/palvue/PalvuePictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/draw/ViewDrawing.h"

namespace {

// Names of pictures stay plain file names inside the folder.
bool isPlainPictureName(const std::string& name) {
    if (name.empty() || name.size() > 100) {
        return false;
    }
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return name.front() != '.';
}

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

PalvuePictures::PalvuePictures(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::ifstream steps(folder_ + "/steps.tsv");
    std::string line;
    while (std::getline(steps, line)) {
        ++taken_;
    }
}

bool PalvuePictures::writeNamed(const std::string& name, int line, const std::string& command,
                                std::string& reason) {
    if (!isPlainPictureName(name)) {
        reason = "a picture name is letters, digits, '-', '_' and '.'";
        return false;
    }
    return write(name + ".png", line, command, false, reason);
}

void PalvuePictures::afterStep(int line, const std::string& command) {
    if (folder_.empty()) {
        return;
    }
    // The phone slides screens in and out where this window would show both at once, the one over the
    // other: the picture shows where the transition ends, as a person sees the screen once it settles.
    RunLoop::main().runUntil([] { return UIViewController::transitionsUnderWay() == 0; }, kSettleSeconds);
    char file[32];
    std::snprintf(file, sizeof file, "%03d.png", taken_ + 1);
    std::string reason;
    if (!write(file, line, command, true, reason)) {
        std::cerr << "palvue: no picture after line " << line << ": " << reason << "\n";
    }
}

bool PalvuePictures::write(const std::string& file, int line, const std::string& command,
                           bool onlyWhenChanged, std::string& reason) {
    auto window = UIWindow::keyWindow();
    if (!window) {
        reason = "no window";
        return false;
    }
    // The phone lays a window out before it shows it: a view that came with the last task (a page's slide
    // ending) is pictured in its place, its button with its title, not as it stands before its first layout.
    window->layoutIfNeeded();
    // Most steps change nothing on screen: the fingerprint tells so for a fraction of a drawing's cost.
    std::uint64_t fingerprint = windowFingerprint(*window);
    if (onlyWhenChanged && fingerprint == lastFingerprint_ && !last_.empty()) {
        return true;
    }
    lastFingerprint_ = fingerprint;
    RawWindowPicture picture = drawWindowRecorded(*window, true);
    if (onlyWhenChanged && picture.pixels == last_) {
        return true;
    }
    std::string path = (folder_.empty() ? std::string(".") : folder_) + "/" + file;
    std::string png = pngRepresentation(picture);
    last_ = std::move(picture.pixels);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (png.empty() || !out) {
        reason = "cannot write " + path;
        return false;
    }
    // What the picture shows, for the picture check: NAME.drawn.tsv beside NAME.png.
    std::string recordPath = path.substr(0, path.size() - 4) + ".drawn.tsv";
    std::ofstream record(recordPath, std::ios::trunc);
    record << picture.drawn;
    if (!record) {
        reason = "cannot write " + recordPath;
        return false;
    }
    if (picture.unknownGlyphs > 0) {
        std::cerr << "palvue: " << picture.unknownGlyphs << " characters without a glyph in " << path << "\n";
    }
    if (!folder_.empty()) {
        ++taken_;
        CGSize size = window->bounds().size;
        std::ofstream steps(folder_ + "/steps.tsv", std::ios::app);
        steps << file << '\t' << line << '\t' << size.width << '\t' << size.height << '\t'
              << kViewPictureScale << '\t' << oneLine(command) << '\n';
    }
    return true;
}
