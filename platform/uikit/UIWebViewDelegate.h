/*
 * Default bodies let each load start and ignore the notices, so a delegate overrides just what it
 * needs.
 */
#pragma once
// What a web view asks and tells its delegate about page loads. Every operation is optional.

#include "platform/foundation/Error.h"
#include "platform/net/URLRequest.h"

class UIWebView;

enum class UIWebViewNavigationType {
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other
};

class UIWebViewDelegate {
  public:
    virtual ~UIWebViewDelegate() = default;
    // Asked before the web view changes any state: on false the earlier request stays and no
    // start, finish or failure follows.
    virtual bool shouldStartLoadWithRequest(UIWebView& webView, const URLRequest& request,
                                            UIWebViewNavigationType navigationType) {
        (void)webView;
        (void)request;
        (void)navigationType;
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(UIWebView& webView) { (void)webView; }
    // Takes the place of webViewDidFinishLoad for a load that ends in an error.
    virtual void didFailLoadWithError(UIWebView& webView, const Error& error) {
        (void)webView;
        (void)error;
    }
};
