#pragma once
// Decodes HTML character references in text: the named ones of XML and HTML's common few ("&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;") and numeric ones ("&#38;", "&#x26;"). Anything else,
// including a reference without its ";", stays as it is.

#include <string>
#include <string_view>

std::string stringByDecodingHTMLEntities(std::string_view text);
