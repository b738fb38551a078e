#pragma once
// Reading the parts of an HTTP/1.1 message head that every client and server of the engine reads the
// same way: header lines, Content-Length values, request targets and byte ranges.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace core::tarnel {

// Splits a header line at its first ":" into a trimmed, lower-cased name and a trimmed value (which
// also drops the line's "\r"); a line without ":" is a name with an empty value.
void splitHeaderLine(const std::string& line, std::string& name, std::string& value);
// The same in place: `name` and `value` are trimmed views into `line`, the name keeps its case.
void splitHeaderLine(std::string_view line, std::string_view& name, std::string_view& value);

// Takes the next "\n"-ended line (its "\r" kept) off the front of `rest`; false when `rest` is empty.
// A final line needs no "\n"; nothing follows a head's last "\n".
bool takeLine(std::string_view& rest, std::string_view& line);

// Splits a request line at its first two spaces into trimmed views of method, target and protocol;
// false when it has fewer than three parts (the protocol may be empty when only blanks follow).
bool splitRequestLine(std::string_view line, std::string_view& method, std::string_view& target,
                      std::string_view& protocol);

// The Content-Length `value` as a number, or -1 unless it is all digits and at most `limit`.
int64_t readContentLength(std::string_view value, int64_t limit);

// Reads the fields of a request head that say where its body ends and which host it is for, and finds
// a head that leaves either open: more than one Content-Length (even when they agree) or one that is not
// a length within the limit, any Transfer-Encoding (a request body is only ever read by its length, so
// one framed otherwise, with or without a Content-Length, would be taken for the next request), more
// than one Host or, on HTTP/1.1, none, and a field line that a proxy in front may read otherwise (one
// folded onto the line before, or with blanks between its name and the colon; RFC 9112 bids a server
// refuse both). Such a request is refused whole.
class RequestFraming {
  public:
    explicit RequestFraming(int64_t bodyLimit) : bodyLimit_(bodyLimit) {}
    // Takes the head's next field line as it came (its "\r" may remain), before it is split.
    void takeLine(std::string_view line);
    // Takes the head's next field, its name lower-cased and both trimmed.
    void take(std::string_view name, std::string_view value);
    // After the last field: `protocol` is the request line's.
    void endHead(std::string_view protocol);
    // What makes the head ambiguous, the first fault found; null when it is not.
    const char* fault() const { return fault_; }
    // The body's length; 0 when there is none, the head is ambiguous or the body is too large.
    int64_t contentLength() const { return fault_ || tooLarge_ ? 0 : contentLength_; }
    // The head is plain but announces a body above the limit.
    bool bodyTooLarge() const { return fault_ == nullptr && tooLarge_; }
    // The length the head announced, whether or not it is taken.
    int64_t announcedLength() const { return contentLength_; }

  private:
    void fail(const char* fault);

    int64_t bodyLimit_;
    int64_t contentLength_ = 0;
    int lengths_ = 0;
    int hosts_ = 0;
    bool tooLarge_ = false;
    const char* fault_ = nullptr;
};

// Normalises a request `target` in place (a leading "//" becomes "/", dot segments resolved) and
// takes from it the `path` before any "?" or "#" and the URL-decoded `query` parameters.
void splitRequestTarget(std::string& target, std::string& path, std::map<std::string, std::string>& query);

// How a Range header applies to a representation: Ignored when it is not a well-formed set of byte
// ranges (which is answered as if absent), Unsatisfiable when no range of it overlaps the bytes.
enum class RangeFit { Ignored, Satisfiable, Unsatisfiable };
RangeFit fitByteRange(const std::string& value, uint64_t size);

}  // namespace core::tarnel
