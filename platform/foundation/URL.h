#pragma once
// A parsed URL value: web addresses and file URLs. Made through URLWithString (empty when the text is not a
// valid URL) or fileURLWithPath; absoluteString gives back the text it was made from.

#include <optional>
#include <string>

class URL {
  public:
    URL() = default;

    // Empty for text that is empty, holds bytes a URL may not contain unencoded (blanks, controls,
    // non-ASCII, '"', '<', '>', '\\', '^', '`', '{', '|', '}'), a malformed "%" escape, or a bad port.
    static std::optional<URL> URLWithString(const std::string& text);
    // "file://" + the path, percent-encoded where needed.
    static URL fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    // Percent-decoded path ("" when the URL has none).
    std::string path() const;
    // Path exactly as written, still encoded.
    const std::string& percentEncodedPath() const { return path_; }
    // Query without the "?", still encoded; empty when the URL has no query.
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    bool isFileURL() const;
    // Last component of the decoded path ("/" for the root, "" for no path).
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    // The URL with a component appended to its path (one "/" between them), query and fragment dropped.
    URL URLByAppendingPathComponent(const std::string& component) const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

  private:
    friend class URLComponents;
    std::string text_;
    std::string scheme_;
    std::string user_;
    std::string password_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};
