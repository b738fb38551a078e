/*
 * Turns a reply item of the message service into a stored row and reads its time back. The entity
 * description names the attributes, fill writes them under those same names, and the getters read
 * them by name too, so a renamed attribute has to change in all three places. Dates cross this
 * border as seconds since 1970.
 */
#include "Scenes/Message/UseMsg.h"

#include <nlohmann/json.hpp>

#include "App/API/Models/BaseMsg.h"

const EntityDescription& UseMsg::entity() {
    static const EntityDescription entity("UseMsg", {{"owner", AttributeType::String, {}, true},
                                                     {"msgKey", AttributeType::String, {}, true},
                                                     {"type", AttributeType::Integer},
                                                     {"title", AttributeType::String},
                                                     {"content", AttributeType::String},
                                                     {"contentType", AttributeType::Integer},
                                                     {"contentSeconds", AttributeType::Integer},
                                                     {"desc", AttributeType::String},
                                                     {"descSeconds", AttributeType::Integer},
                                                     {"time", AttributeType::Date},
                                                     {"headurl", AttributeType::String},
                                                     {"url", AttributeType::String},
                                                     {"source", AttributeType::String},
                                                     {"vid", AttributeType::String},
                                                     {"aid", AttributeType::String},
                                                     {"category_id", AttributeType::Integer},
                                                     {"content_type", AttributeType::Integer},
                                                     {"video_title", AttributeType::String}});
    return entity;
}

// Position is what tells the fields apart, so changing the order or the number of entries gives
// stored rows a different key from the one computed for the same message later. A missing time
// becomes null, which keeps it distinct from a time of 0. The url takes no part: two items that
// differ only there share one key.
std::string UseMsg::keyOf(const std::string& owner, const BaseMsg& msg) {
    // An array keeps the text unambiguous whatever the fields hold.
    nlohmann::json key =
        nlohmann::json::array({owner, msg.type, msg.contentType, msg.title, msg.content, msg.desc,
                               msg.time ? nlohmann::json(qvSecondsSince1970(*msg.time)) : nlohmann::json(),
                               msg.headurl, msg.source, msg.vid, msg.aid, msg.contentSeconds, msg.descSeconds,
                               msg.category_id, msg.content_type, msg.video_title});
    // With the library's default strict handling, dump throws on text that is not valid UTF-8;
    // replace puts a substitute character there, so a key always comes out.
    return key.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void UseMsg::fill(const std::string& owner, const BaseMsg& msg) {
    setValue("owner", owner);
    setValue("msgKey", keyOf(owner, msg));
    setValue("content", msg.content);
    setValue("desc", msg.desc);
    setValue("headurl", msg.headurl);
    setValue("url", msg.url);
    if (msg.time) {
        setValue("time", qvSecondsSince1970(*msg.time));
    }
    setValue("title", msg.title);
    setValue("type", msg.type);
    setValue("source", msg.source);
    setValue("vid", msg.vid);
    setValue("contentSeconds", msg.contentSeconds);
    setValue("descSeconds", msg.descSeconds);
    setValue("contentType", msg.contentType);
    setValue("aid", msg.aid);
    setValue("category_id", msg.category_id);
    setValue("content_type", msg.content_type);
    setValue("video_title", msg.video_title);
}

// An unset attribute stays an empty optional instead of turning into 1970, which lets the list
// tell an undated message from an old one.
std::optional<QVDate> UseMsg::time() const {
    auto seconds = doubleValue("time");
    return seconds ? std::optional<QVDate>(qvDateFromSeconds(*seconds)) : std::nullopt;
}
