#pragma once
// Reads a page's title out of its HTML as a browser shows it: the text of the first <title> element, with
// character references decoded and runs of white space folded into one blank, trimmed. A <title> inside a
// comment, a script or a style sheet is not the page's title.

#include <string>
#include <string_view>

// "" when the page has no title.
std::string documentTitleOfHTML(std::string_view html);
