// mkconfig: makes the enciphered "Config.dat" from a readable property list. The key comes from
// --key-hex or the environment variable PALVUE_CONFIG_KEY (32 hexadecimal digits), never from the source.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/mkconfig/ConfigFile.h"

namespace {

// Returns 2 so that main can end with it directly; main keeps 1 for failures in reading,
// enciphering or writing.
int usage() {
    std::cerr << "usage: mkconfig --in PLIST --out Config.dat [--key-hex HEX] [--devserver URL]\n"
                 "  the key may also come from the environment variable PALVUE_CONFIG_KEY (32 hex digits);\n"
                 "  --devserver replaces \""
              << ConfigFile::kDevserverPlaceholder << "\" in every text of the list\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in;
    std::string out;
    std::string keyHex;
    std::string devserver;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so a last argument standing alone, such as a final "--in",
        // shows the usage. This also keeps each ++i below within argv.
        if (i + 1 >= argc) {
            return usage();
        }
        if (arg == "--in") {
            in = argv[++i];
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--key-hex") {
            keyHex = argv[++i];
        } else if (arg == "--devserver") {
            devserver = argv[++i];
        } else {
            return usage();
        }
    }
    // The command line wins over the environment, which is asked only when no key or an empty one
    // was given.
    if (keyHex.empty()) {
        if (const char* fromEnvironment = std::getenv("PALVUE_CONFIG_KEY")) {
            keyHex = fromEnvironment;
        }
    }
    if (in.empty() || out.empty()) {
        return usage();
    }
    // The key is checked before any file is opened, so a bad one leaves an existing output file as
    // it was.
    auto key = ConfigFile::keyFromHex(keyHex);
    if (!key) {
        std::cerr << "mkconfig: a key of 32 hexadecimal digits is needed (--key-hex or PALVUE_CONFIG_KEY)\n";
        return 2;
    }

    std::ifstream input(in, std::ios::binary);
    if (!input) {
        std::cerr << "mkconfig: cannot read " << in << "\n";
        return 1;
    }
    std::ostringstream plist;
    plist << input.rdbuf();

    std::string message;
    auto cipher = ConfigFile::encipher(plist.str(), *key, devserver, &message);
    if (!cipher) {
        std::cerr << "mkconfig: " << in << ": " << message << "\n";
        return 1;
    }
    // Opening empties the file, so this waits until enciphering has succeeded.
    std::ofstream output(out, std::ios::binary | std::ios::trunc);
    output.write(cipher->data(), static_cast<std::streamsize>(cipher->size()));
    // Closing writes out what is still buffered, so the check after it also catches a failure at
    // that last moment, such as a full disk.
    output.close();
    if (!output) {
        std::cerr << "mkconfig: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
