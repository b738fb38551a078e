#include <gtest/gtest.h>

#include "App/View/URLRequest+QV.h"

TEST(SetQuery, AppendsOneEncodedItemToGetRequestsOnly) {
    struct Case {
        std::string method;
        std::string url;
        std::string name;
        std::string value;
        std::string expected;
    };
    for (const Case& c : {
             Case{"GET", "http://127.0.0.1:8080/tovik/live", "cid", "7",
                  "http://127.0.0.1:8080/tovik/live?cid=7"},
             Case{"get", "http://127.0.0.1/a?x=1", "y", "2", "http://127.0.0.1/a?x=1&y=2"},
             Case{"Get", "http://127.0.0.1/a?x=1", "q", "a b&c=d+e",
                  "http://127.0.0.1/a?x=1&q=a%20b%26c%3Dd%2Be"},
             Case{"GET", "http://127.0.0.1/a", "name", "刚", "http://127.0.0.1/a?name=%E5%88%9A"},
             Case{"POST", "http://127.0.0.1/a?x=1", "y", "2", "http://127.0.0.1/a?x=1"},
             Case{"PUT", "http://127.0.0.1/a", "y", "2", "http://127.0.0.1/a"},
         }) {
        URLRequest request(*URL::URLWithString(c.url));
        request.setHTTPMethod(c.method);
        setQuery(request, c.name, c.value);
        EXPECT_EQ(request.url().absoluteString(), c.expected) << c.method << " " << c.url;
        EXPECT_EQ(request.HTTPMethod(), c.method);
    }
}
