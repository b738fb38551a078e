#include "platform/foundation/XMLDictionary.h"

#include <tinyxml.h>
#include <nlohmann/json.hpp>

namespace {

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
    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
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
