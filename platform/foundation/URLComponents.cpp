/*
 * User, password, path and fragment are held decoded, while the query is held encoded. The
 * constructor decodes what it takes from a parsed URL, string() encodes it again, and queryItems
 * and setQueryItems convert between the query text and its items. string() passes its result
 * through the URL parser before giving it out, so the parser's rules decide what is valid.
 */
#include "platform/foundation/URLComponents.h"

#include "platform/foundation/PercentEncoding.h"

namespace {
const CharacterSet& queryItemAllowed() {
    // "+" is encoded too: servers read a bare "+" in a query as a blank, which would change the value.
    static const CharacterSet set = CharacterSet::URLQueryAllowedCharacterSet().removing("&=#+");
    return set;
}

const CharacterSet& userInfoAllowed() {
    // ":", "@" and "/" are not added, since bare ones in a user name would move the places where
    // the parser splits the authority.
    static const CharacterSet set = CharacterSet::URLUnreservedCharacterSet().adding("!$&'()*+,;=");
    return set;
}

std::string decodedOrRaw(std::string_view text) {
    auto decoded = removingPercentEncoding(text);
    return decoded ? *decoded : std::string(text);
}
}  // namespace

URLComponents::URLComponents(const URL& url)
    : scheme(url.scheme_),
      user(decodedOrRaw(url.user_)),
      password(decodedOrRaw(url.password_)),
      host(url.host_),
      port(url.port_),
      path(url.path()),
      fragment(url.fragment_ ? std::optional<std::string>(decodedOrRaw(*url.fragment_)) : std::nullopt),
      query_(url.query_) {}

std::optional<URLComponents> URLComponents::componentsWithString(const std::string& text) {
    auto url = URL::URLWithString(text);
    if (!url) {
        return std::nullopt;
    }
    return URLComponents(*url);
}

std::vector<URLQueryItem> URLComponents::queryItems() const {
    std::vector<URLQueryItem> items;
    if (!query_ || query_->empty()) {
        return items;
    }
    std::string_view rest(*query_);
    for (;;) {
        auto amp = rest.find('&');
        // When no "&" is left, substr takes the whole rest. "a=1&b&c=" gives a with "1", b with no
        // value and c with an empty value; only the first "=" splits, so "a=b=c" has the value
        // "b=c".
        std::string_view piece = rest.substr(0, amp);
        URLQueryItem item;
        auto eq = piece.find('=');
        item.name = decodedOrRaw(piece.substr(0, eq));
        if (eq != std::string_view::npos) {
            item.value = decodedOrRaw(piece.substr(eq + 1));
        }
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) {
            break;
        }
        rest = rest.substr(amp + 1);
    }
    return items;
}

void URLComponents::setQueryItems(const std::vector<URLQueryItem>& items) {
    if (items.empty()) {
        // Cleared rather than set to empty text, which would leave a bare "?" in the URL.
        query_.reset();
        return;
    }
    std::string query;
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            query.push_back('&');
        }
        first = false;
        query += addingPercentEncoding(item.name, queryItemAllowed());
        if (item.value) {
            query.push_back('=');
            query += addingPercentEncoding(*item.value, queryItemAllowed());
        }
    }
    query_ = std::move(query);
}

// The whole query is decoded and encoded again, so escapes in earlier items may come out spelled
// differently.
void URLComponents::appendQueryItem(const URLQueryItem& item) {
    auto items = queryItems();
    items.push_back(item);
    setQueryItems(items);
}

std::optional<std::string> URLComponents::string() const {
    std::string text;
    if (!scheme.empty()) {
        text += scheme + ":";
    }
    bool hasAuthority = !host.empty() || !user.empty() || port.has_value() || scheme == "file";
    if (hasAuthority) {
        text += "//";
        if (!user.empty() || !password.empty()) {
            text += addingPercentEncoding(user, userInfoAllowed());
            if (!password.empty()) {
                text += ":" + addingPercentEncoding(password, userInfoAllowed());
            }
            text += "@";
        }
        text += host.find(':') != std::string::npos ? "[" + host + "]" : host;
        if (port) {
            text += ":" + std::to_string(*port);
        }
        // Without a slash between them the path would run into the host: "host" and "a" would read
        // as "hosta".
        if (!path.empty() && path.front() != '/') {
            return std::nullopt;
        }
    }
    text += addingPercentEncoding(path, CharacterSet::URLPathAllowedCharacterSet());
    if (query_) {
        // Added as it stands, because the query is already encoded.
        text += "?" + *query_;
    }
    if (fragment) {
        text += "#" + addingPercentEncoding(*fragment, CharacterSet::URLQueryAllowedCharacterSet());
    }
    // The public fields can hold anything; parsing the result catches, for example, a blank in the
    // host or a port of 70000.
    if (!URL::URLWithString(text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<URL> URLComponents::url() const {
    auto text = string();
    if (!text) {
        return std::nullopt;
    }
    return URL::URLWithString(*text);
}
