// The default page-extraction rule, used until a rule has been downloaded. The request carries the page
// text ("apiContent"), the page address ("requestUrl") and the entry's direct address ("uStream"), each
// as base64 of UTF-8, and the entry's rule object ("rule"). A rule {"pattern": regex} takes the regex's
// first group from the page text; without one, the direct address is the answer.
function connectWebViewJavascriptBridge(callback) {
    callback(WebViewJavascriptBridge);
}

function decodeBase64Utf8(text) {
    var alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    var bytes = [];
    var buffer = 0;
    var bits = 0;
    for (var i = 0; i < text.length; i++) {
        var value = alphabet.indexOf(text.charAt(i));
        if (value < 0) {
            continue;
        }
        buffer = (buffer << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push((buffer >> bits) & 0xff);
        }
    }
    var escaped = "";
    for (var j = 0; j < bytes.length; j++) {
        escaped += "%" + (bytes[j] < 16 ? "0" : "") + bytes[j].toString(16);
    }
    return decodeURIComponent(escaped);
}

connectWebViewJavascriptBridge(function (bridge) {
    bridge.registerHandler("dealWithRequest", function (data, respond) {
        var answer = {state: "Failed", message: "", stream: ""};
        try {
            var request = JSON.parse(data);
            var page = decodeBase64Utf8(request.apiContent || "");
            var direct = decodeBase64Utf8(request.uStream || "");
            var rule = request.rule || {};
            if (rule.pattern) {
                var found = new RegExp(rule.pattern).exec(page);
                if (found && found[1]) {
                    answer = {state: "Success", message: "pattern", stream: found[1]};
                }
            } else if (direct) {
                answer = {state: "Success", message: "direct", stream: direct};
            }
        } catch (e) {
            answer.message = String(e);
        }
        respond(JSON.stringify(answer));
    });
});
