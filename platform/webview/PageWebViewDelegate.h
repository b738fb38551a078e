#pragma once
// What a page web view tells its delegate about its loads. Every operation is optional.

#include "platform/foundation/Error.h"

class PageWebView;

class PageWebViewDelegate {
  public:
    virtual ~PageWebViewDelegate() = default;
    virtual void webViewDidStartLoad(PageWebView& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(PageWebView& webView) { (void)webView; }
    virtual void didFailLoadWithError(PageWebView& webView, const Error& error) {
        (void)webView;
        (void)error;
    }
};
