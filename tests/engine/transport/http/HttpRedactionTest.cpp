#include "engine/transport/http/HttpRedaction.h"

#include <gtest/gtest.h>

#include "engine/front/common/UrlCodec.h"

using core::tarnel::redactUrl;

TEST(HttpRedaction, MasksCredentialsAndSecretQueryValues) {
    struct Case {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        {"http://user:pw@proxy.local:8080", "http://***@proxy.local:8080"},
        {"http://proxy.local:8080/a@b", "http://proxy.local:8080/a@b"},
        {"http://h/p?token=abc&x=1&sign=9", "http://h/p?token=***&x=1&sign=***"},
        {"http://h/p?UID=7&uuid=8&uid=", "http://h/p?UID=***&uuid=8&uid=***"},
        {"http://h:3128/proxy?enc=base64&username=dXM=&password=cHc=",
         "http://h:3128/proxy?enc=base64&username=***&password=***"},
        {"https://u@h/p?a=1#f", "https://***@h/p?a=1#f"},
        {"http://h/plain", "http://h/plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactUrl(c.url), c.logged) << c.url;
    }
}

TEST(HttpRedaction, MasksTheCredentialsOfAnAddressCarriedInAQueryValue) {
    const std::string play = "http://cdn/i.m3u8?uid=v7&token=t7&x=1";
    const std::string shown = redactUrl("/play?enc=raw&url=" + core::common::urlEncode(play) + "&token=t7");
    EXPECT_EQ(shown, "/play?enc=raw&url=" +
                         core::common::urlEncode("http://cdn/i.m3u8?uid=***&token=***&x=1") + "&token=***");
    EXPECT_EQ(redactUrl("/play?url=" + core::common::urlEncode("http://cdn/i.m3u8?x=1")),
              "/play?url=" + core::common::urlEncode("http://cdn/i.m3u8?x=1"));
}
