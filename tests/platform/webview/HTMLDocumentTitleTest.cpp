#include "platform/webview/HTMLDocumentTitle.h"

#include <gtest/gtest.h>

namespace {

TEST(HTMLDocumentTitle, ReadsTheTitleABrowserWouldShow) {
    struct Case {
        const char* html;
        const char* title;
    };
    for (const auto& c : std::vector<Case>{
             {"<html><head><title>长歌 第1集</title></head></html>", "长歌 第1集"},
             {"<HTML><HEAD><TITLE lang=\"zh\">Upper</TITLE></HEAD>", "Upper"},
             {"<title>\n   Spread \t over\r\n lines  </title>", "Spread over lines"},
             {"<title>Tom &amp; Jerry &#x26; &lt;3&gt;</title>", "Tom & Jerry & <3>"},
             {"<title>first</title><title>second</title>", "first"},
             {"<!-- <title>commented</title> --><title>real</title>", "real"},
             {"<script>document.write('<title>scripted</title>')</script><title>real</title>", "real"},
             {"<STYLE>/* <title>styled</title> */</STYLE><title>real</title>", "real"},
             {"<titles>not one</titles><title>real</title>", "real"},
             {"<title>a <b>bold</b> word</title>", "a <b>bold</b> word"},
             {"<title>cut short", "cut short"},
             {"<title></title>", ""},
             {"<html><body>no title</body></html>", ""},
             {"<!-- never closed <title>x</title>", ""},
             {"<script><title>x</title>", ""},
             {"<title", ""},
             {"", ""},
         }) {
        EXPECT_EQ(documentTitleOfHTML(c.html), c.title) << c.html;
    }
}

}  // namespace
