/*
 * Runs a table of texts through the HTML entity decoder: known references become UTF-8, while
 * unknown names, missing semicolons and invalid code points stay as written.
 */
#include "platform/foundation/HTMLEntities.h"

#include <gtest/gtest.h>

namespace {

TEST(HTMLEntitiesTest, DecodesNamedAndNumericReferencesOnly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"http://a/?x=1&amp;y=2", "http://a/?x=1&y=2"},
        {"&lt;b&gt; &quot;q&quot; &apos;", "<b> \"q\" '"},
        {"&#38;&#x26;&#X4E2D;", "&&中"},
        {"&nbsp;", "\xC2\xA0"},
        {"a & b", "a & b"},
        {"&amp", "&amp"},
        {"&unknown;", "&unknown;"},
        {"&#xD800;&#0;&#99999999;", "&#xD800;&#0;&#99999999;"},
        {"&amp;amp;", "&amp;"},
    };
    // Decoding is a single pass, so "&amp;amp;" becomes "&amp;" and is not decoded again.
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(stringByDecodingHTMLEntities(in), out) << in;
    }
}

}  // namespace
