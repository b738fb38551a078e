#pragma once
// Builds and takes apart URLs by component, most of all the query as a list of name/value items that are
// percent-encoded on the way in and decoded on the way out.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"

struct URLQueryItem {
    std::string name;
    // Empty for an item written without "=".
    std::optional<std::string> value;

    bool operator==(const URLQueryItem& other) const = default;
};

class URLComponents {
  public:
    URLComponents() = default;
    explicit URLComponents(const URL& url);
    // Empty when the text is not a valid URL.
    static std::optional<URLComponents> componentsWithString(const std::string& text);

    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    std::optional<int> port;
    // Decoded path; encoded again (with the path-allowed set) when the URL is built.
    std::string path;
    std::optional<std::string> fragment;

    // Query text, still encoded; empty when there is no query.
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    void setPercentEncodedQuery(std::optional<std::string> query) { query_ = std::move(query); }
    // The query's items in order, names and values decoded; an item whose text does not decode is kept
    // as written.
    std::vector<URLQueryItem> queryItems() const;
    // Replaces the query. Names and values are encoded with the query-allowed set less "&", "=" and "#";
    // an empty list clears the query.
    void setQueryItems(const std::vector<URLQueryItem>& items);
    void appendQueryItem(const URLQueryItem& item);

    // The URL text of the components, or empty when they do not make a valid URL.
    std::optional<std::string> string() const;
    std::optional<URL> url() const;

  private:
    std::optional<std::string> query_;
};
