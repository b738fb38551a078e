#include "devserver/FixtureFile.h"

#include <fstream>
#include <sstream>

std::optional<std::string> readFixtureFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
