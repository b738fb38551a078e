#pragma once
// Reading the parts of an HTTP/1.1 message head that every client and server of the engine reads the
// same way: header lines, Content-Length values, request targets and byte ranges.

#include <cstdint>
#include <map>
#include <string>

namespace core::tarnel {

// Splits a header line at its first ":" into a trimmed, lower-cased name and a trimmed value (which
// also drops the line's "\r"); a line without ":" is a name with an empty value.
void splitHeaderLine(const std::string& line, std::string& name, std::string& value);

// The Content-Length `value` as a number, or -1 unless it is all digits and at most `limit`.
int64_t readContentLength(const std::string& value, int64_t limit);

// Normalises a request `target` in place (a leading "//" becomes "/", dot segments resolved) and
// takes from it the `path` before any "?" or "#" and the URL-decoded `query` parameters.
void splitRequestTarget(std::string& target, std::string& path, std::map<std::string, std::string>& query);

// How a Range header applies to a representation: Ignored when it is not a well-formed set of byte
// ranges (which is answered as if absent), Unsatisfiable when no range of it overlaps the bytes.
enum class RangeFit { Ignored, Satisfiable, Unsatisfiable };
RangeFit fitByteRange(const std::string& value, uint64_t size);

}  // namespace core::tarnel
