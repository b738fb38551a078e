#include "engine/transport/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace core::tarnel {

// Start tags open a level, end tags close one; comments, CDATA sections, declarations and quoted
// attribute values are skipped.
int xmlDepth(const std::string& text, int limit) {
    int depth = 0;
    int deepest = 0;
    size_t at = 0;
    auto skipPast = [&](const char* end) {
        size_t found = text.find(end, at);
        at = found == std::string::npos ? text.size() : found + std::char_traits<char>::length(end);
    };
    while (deepest <= limit) {
        at = text.find('<', at);
        if (at == std::string::npos)
            break;
        if (text.compare(at, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (text.compare(at, 2, "<?") == 0) {
            skipPast("?>");
        } else if (text.compare(at, 2, "<!") == 0) {
            skipPast(">");
        } else if (text.compare(at, 2, "</") == 0) {
            depth = std::max(depth - 1, 0);
            skipPast(">");
        } else {
            char quote = 0;
            size_t i = at + 1;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (i >= text.size() || text[i - 1] != '/')
                deepest = std::max(deepest, ++depth);
            at = i + 1;
        }
    }
    return deepest;
}

bool parseXml(TiXmlDocument& document, const std::string& text, int maxDepth) {
    if (xmlDepth(text, maxDepth) > maxDepth)
        return false;
    // The parser steps over a whole UTF-8 sequence at once, so text that ends inside one would take it
    // past the terminator: the padding keeps every such step inside the buffer.
    std::string padded = text;
    padded.append(4, '\0');
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !document.Error();
}

}  // namespace core::tarnel
