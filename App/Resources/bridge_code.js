// Connects a page-extraction script to the native side: the script hands its setup to
// connectWebViewJavascriptBridge and receives the bridge object.
function connectWebViewJavascriptBridge(callback) {
    callback(WebViewJavascriptBridge);
}
