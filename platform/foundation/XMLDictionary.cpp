#include "platform/foundation/XMLDictionary.h"

#include <tinyxml.h>

#include <cctype>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// The parser, its document and readElement all recurse once per level of elements.
constexpr int kMaxXmlDepth = 1000;

// Whether an element name may start with this byte (letters, "_", and any byte of a UTF-8 sequence).
bool startsName(char c) {
    auto byte = static_cast<unsigned char>(c);
    return std::isalpha(byte) || c == '_' || byte >= 0x80;
}

// Whether the elements of `xml` nest deeper than kMaxXmlDepth, found by a scan of the tags before the parser
// sees the text. Comments, CDATA sections, processing instructions and declarations are skipped; quoted
// attribute values may hold ">". Ill-formed text is left for the parser to refuse.
bool nestsTooDeep(const std::string& xml) {
    int depth = 0;
    std::size_t i = 0;
    auto skipPast = [&](const char* end) {
        auto found = xml.find(end, i);
        i = found == std::string::npos ? xml.size() : found + std::char_traits<char>::length(end);
    };
    while ((i = xml.find('<', i)) != std::string::npos) {
        if (xml.compare(i, 4, "<!--") == 0) {
            i += 4;
            skipPast("-->");
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            i += 9;
            skipPast("]]>");
        } else if (xml.compare(i, 2, "<?") == 0) {
            i += 2;
            skipPast("?>");
        } else if (xml.compare(i, 2, "</") == 0) {
            depth = depth > 0 ? depth - 1 : 0;
            i += 2;
            skipPast(">");
        } else if (i + 1 >= xml.size() || !startsName(xml[i + 1])) {
            // Declarations and anything else the parser keeps as an unknown node, up to its ">".
            i += 1;
            skipPast(">");
        } else {
            // An opening tag: up to its ">" outside quotes; "/>" closes it at once.
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < xml.size(); ++j) {
                char c = xml[j];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= xml.size()) {
                return false;
            }
            if (xml[j - 1] != '/' && ++depth > kMaxXmlDepth) {
                return true;
            }
            i = j + 1;
        }
    }
    return false;
}

nlohmann::json readElement(const TiXmlElement& element) {
    nlohmann::json node = nlohmann::json::object();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        node[attribute->Name()] = attribute->Value();
    }
    std::string text;
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* childElement = child->ToElement()) {
            nlohmann::json value = readElement(*childElement);
            std::string name = childElement->Value();
            auto it = node.find(name);
            if (it == node.end()) {
                node[name] = std::move(value);
            } else {
                if (!it->is_array()) {
                    nlohmann::json first = std::move(*it);
                    *it = nlohmann::json::array({std::move(first)});
                }
                it->push_back(std::move(value));
            }
        } else if (const TiXmlText* textNode = child->ToText()) {
            text += textNode->Value();
        }
    }
    if (!text.empty()) {
        node["text"] = text;
    }
    return node;
}

}  // namespace

std::optional<nlohmann::json> XMLDictionary::dictionaryForXMLString(const std::string& xml, Error* error) {
    if (nestsTooDeep(xml)) {
        if (error) {
            *error = Error("NSCocoaErrorDomain", 3840,
                           {{"NSLocalizedDescription", "XML parse error: elements nested deeper than " +
                                                           std::to_string(kMaxXmlDepth) + " levels"}});
        }
        return std::nullopt;
    }
    // The parser steps over a whole UTF-8 sequence at once, so text that ends inside one would take it
    // past the terminator: the padding keeps every such step inside the buffer.
    std::string padded = xml;
    padded.append(4, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root) {
        if (error) {
            *error =
                Error("NSCocoaErrorDomain", 3840,
                      {{"NSLocalizedDescription", std::string("XML parse error: ") + document.ErrorDesc()}});
        }
        return std::nullopt;
    }
    nlohmann::json result = nlohmann::json::object();
    result[root->Value()] = readElement(*root);
    return result;
}
