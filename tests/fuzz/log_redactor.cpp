// Log lines as the app writes them, holding addresses from replies and user input: the text before an
// address, the address's host and login token, and the text after it, each up to a NUL byte. The token of
// the address between them is masked whatever surrounds it, an address never reaches past the white space
// around it, nothing is left to mask once a line is redacted, and a line without an address stays as it is.

#include <cctype>
#include <string>

#include "App/API/LogRedactor.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Letters and digits only, at least one: a host or a token that no reading could take for more.
std::string lettersAndDigits(const std::string& text, const char* otherwise) {
    std::string kept;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            kept.push_back(c);
        }
    }
    return kept.empty() ? otherwise : kept;
}

}  // namespace

PALVUE_FUZZ_TARGET(log_redactor) {
    fuzz::FuzzInput input(data, size);
    std::string before = input.text();
    std::string host = lettersAndDigits(input.text(), "h");
    std::string token = lettersAndDigits(input.text(), "t");
    std::string after = input.restText();

    std::string address = "http://" + host + "/tovik/geturl?token=";
    std::string line = before + " " + address + token + " " + after;
    std::string redacted = LogRedactor::redactURLQueries(line);
    fuzz::require(redacted == LogRedactor::redactURLQueries(before) + " " + address +
                                  std::string(LogRedactor::kMask) + " " +
                                  LogRedactor::redactURLQueries(after),
                  "the address between spaces is masked on its own, and only it");
    fuzz::require(LogRedactor::redactURLQueries(redacted) == redacted, "nothing is left to mask");
    for (const std::string* text : {&before, &after}) {
        if (text->find("://") == std::string::npos) {
            fuzz::require(LogRedactor::redactURLQueries(*text) == *text, "a text without an address stays");
        }
    }
    return 0;
}
