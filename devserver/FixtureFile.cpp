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

void fillHostPlaceholder(std::string& text, const std::string& hostHeader) {
    static const std::string kPlaceholder = "{{host}}";
    const std::string address = "http://" + hostHeader;
    for (auto at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + address.size())) {
        text.replace(at, kPlaceholder.size(), address);
    }
}
