#pragma once
// The devserver's stand-in for the comment endpoints of the user service, with the comments posted since
// it started:
//   /tovik/getcomment   "vid", "cursor", "forward", "hot": with "hot" 1 the hot comments of
//                       fixtures/comment/<vid>.json and its first page of latest comments; otherwise the page
//                       of latest comments after the one whose id is "cursor". Pages of kPageSize; "total" is
//                       the number of latest comments. Comments posted here come first, newest first.
//                       The authors' head pictures are named on the asking host, under /img/head/.
//   /tovik/addcomment   a form POST: "type" 0 needs a non-blank "text", "type" 1 a "soundUrl" and a
//                       "token", the "soundUrl" being an id of an upload over the voice socket (else code
//                       "100005"); "vid" is needed; a text holding "违禁" is refused with code "900002"; a
//                       reply ("toCommentId" not 0) to an unknown comment is refused with "100004"
//   /tovik/like         "commentid" of a known comment, "touid", "name", "vid", "source"
//   /audio/get/<id>     the audio service: a ResponseMessgae holding the audio uploaded under that id
//                       over the voice socket, else fixtures/comment/audio/<id>.amr (404 for neither)
// Every request stays in the devserver's log with its exact query and body.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class VoiceStore;

namespace httplib {
struct Request;
}

class CommentRoutes {
  public:
    static constexpr std::size_t kPageSize = 10;

    CommentRoutes(std::filesystem::path fixturesDir, std::shared_ptr<VoiceStore> voices);

    // Fills status and body when the request is one of these routes; false for any other request.
    bool reply(const httplib::Request& req, int& status, std::string& body);

  private:
    // The fixture's lists of one video, its pictures on the asking host, with the comments posted to it put
    // in front of the latest.
    nlohmann::json videoComments(const std::string& vid, const std::string& hostHeader);
    bool knownComment(const nlohmann::json& lists, long long id) const;
    bool audioReply(const std::string& id, int& status, std::string& body) const;

    std::filesystem::path fixturesDir_;
    std::shared_ptr<VoiceStore> voices_;
    std::mutex mutex_;
    std::map<std::string, std::vector<nlohmann::json>> posted_;
    long long nextId_ = 900000;
};
