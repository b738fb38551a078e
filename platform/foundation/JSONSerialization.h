#pragma once
// JSON text to and from nlohmann::json: compact and pretty writing, parsing with an error object. Parsing
// refuses documents nested deeper than kMaxDepth, so no deeper value ever reaches code that walks it
// recursively (writing, mapping into models).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Error;

class JSONSerialization {
  public:
    // Arrays and objects nested deeper than this are refused.
    static constexpr int kMaxDepth = 1000;

    // Parses `text` into `out`; on failure leaves `out` unchanged and sets `error` (Cocoa domain, 3840, the
    // parser's message as description). With `requireContainer`, a top-level value that is not an object or
    // an array is refused. Nesting deeper than kMaxDepth is an error too.
    static bool JSONObjectWithData(std::string_view text, nlohmann::json& out,
                                   std::shared_ptr<Error>* error = nullptr, bool requireContainer = false);
    // Parses as JSONObjectWithData does, but of the array at `path` (member names from the top-level
    // object) only the first `keep` elements are built, and the elements after them are passed over by a
    // scan that follows only strings and brackets: a reply that lists many thousand entries costs the time
    // and memory of the few a page takes. Text outside those elements is read as strictly as ever; a flaw
    // inside them goes unnoticed. A value at `path` that is not an array is kept whole.
    static bool JSONObjectWithDataKeepingFirst(std::string_view text, nlohmann::json& out,
                                               const std::vector<std::string>& path, std::size_t keep,
                                               std::shared_ptr<Error>* error = nullptr);
    // Compact text; invalid UTF-8 in strings is replaced by U+FFFD rather than failing.
    static std::string dataWithJSONObject(const nlohmann::json& value);
    // Indented with two blanks per level, one member per line.
    static std::string prettyDataWithJSONObject(const nlohmann::json& value);
};
