#pragma once
// Reads XML that comes from outside (playlist checksums, UPnP descriptions and answers, speed-test node
// lists) into a TinyXML document without letting the text reach past TinyXML's limits: its recursion per
// nesting level and its multi-byte steps at the end of the text.

#include <string>

class TiXmlDocument;

namespace core::tarnel {

// TinyXML parses nested elements recursively; none of the engine's documents is deeper than a few levels.
constexpr int kMaxXmlDepth = 64;

// Deepest element nesting of an XML text, counted without parsing it; stops counting once past `limit`.
int xmlDepth(const std::string& text, int limit);

// Parses `text` into `document`; false, with the document untouched, when the text nests deeper than
// `maxDepth`, and false with the document's error set when TinyXML refuses it.
bool parseXml(TiXmlDocument& document, const std::string& text, int maxDepth = kMaxXmlDepth);

}  // namespace core::tarnel
