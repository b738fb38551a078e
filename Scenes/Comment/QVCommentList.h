#pragma once
// The comments under the playing video, as the player screen's table shows them: two placeholders for the
// synopsis and episode sections, then the hot comments, then the latest comments, page by page. It loads
// the pages, sends written and voice comments and replies (the voice through the voice socket), and tells
// its delegate what the screen must show. Entry i stands for table section i.
//
// Make it with std::make_shared: replies reach it through weak references.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Scenes/Comment/QVAudioInfo.h"
#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVVoiceSocket.h"

class QVAddCommentRequest1;

// What a comment being written answers.
enum class ReplyCommentState { FloorHost = 0, StoreyFloor = 1, DirectComment = 2 };

class QVCommentListDelegate {
  public:
    virtual ~QVCommentListDelegate() = default;
    // The list or an entry's state changed: the table reloads.
    virtual void commentListChanged() {}
    virtual void commentListMessage(const std::string& text) { (void)text; }
    // The comment count for the function bar; empty when there are none.
    virtual void commentListCountTitle(const std::string& title) { (void)title; }
    // The pull-up footer follows `footerAttached` and `footerEnded`: `replaced` asks for a new one (a new
    // video); otherwise a pull that was under way has been answered.
    virtual void commentFooterChanged(bool replaced) { (void)replaced; }
    // The answer to a written comment: accepted lets the input bar drop its text, anything else keeps it.
    virtual void writtenCommentSettled(bool accepted) { (void)accepted; }
    // Whole seconds played of the video, and the album's source text, sent with every comment.
    virtual double commentPlayTime() { return 0; }
    virtual std::string commentSource() { return {}; }
};

class QVCommentList : public std::enable_shared_from_this<QVCommentList> {
  public:
    // A comment shows its floors folded to four rows when it has more than this many and is not opened.
    static constexpr std::size_t kFoldedPast = 8;
    // An answer quotes at most this many floors; past it only the answered one.
    static constexpr std::size_t kMaxQuotedFloors = 20;

    QVCommentList();
    ~QVCommentList();

    std::weak_ptr<QVCommentListDelegate> delegate;
    std::vector<QVCommentPtr> commentContentArray;
    std::string commentVid;
    std::int64_t cursorId = 0;
    long hotCommentsCount = 0;
    ReplyCommentState replyCommentType = ReplyCommentState::DirectComment;
    // (section, row) of the answered comment or floor.
    std::optional<std::pair<long, long>> currentIndexPath;
    std::optional<std::int64_t> commentRequestId;
    // The pull-up footer: attached while the list can grow, ended once the last page is in.
    bool footerAttached = false;
    bool footerEnded = false;
    // The prompt entries offered for a video without comments ("type", "content", "second"); read from
    // the main bundle's "commentPrompt.plist" when first needed.
    std::optional<nlohmann::json> promptList;
    std::string promptLogoPath;
    // The voice service's host and port; from the configuration unless set.
    std::string voiceHost;
    std::uint16_t voicePort = 0;
    QVVoiceSocket::Timeouts voiceTimeouts;

    // A new video: a new footer and its first page; the same video again changes nothing.
    void startVideo(const std::string& vid);
    // The first page (false) or the page after the last entry (true).
    void requestCommentData(bool more);
    // Merges a page's reply (none when the request failed) into the list.
    void receivePage(const std::shared_ptr<QVCommentContentRequest_Data>& data, bool more);

    bool onlyPlaceholders() const { return commentContentArray.size() == 2; }
    // Table sections: the two of the album and one per comment.
    long numberOfSections() const;
    // Rows of a comment section: one per floor, four while a long chain is folded.
    long numberOfRows(long section) const;
    // The floor a row shows (the last floor on the folded last row); none on the folded expander row.
    std::optional<long> floorIndexForRow(long section, long row) const;
    // Expands the floors of a section's comment for good.
    void openFloors(long section);

    // Sets the reply target; false when that comment cannot be answered (its id is 0).
    bool replyTo(long section, long row, bool header);
    // Sends a written comment; false (and nothing sent) for a text of only spaces or nothing.
    bool sendWrittenComment(const std::string& text);
    // Shows a voice comment at once and uploads it; false when the upload cannot start.
    bool sendVoiceComment(const QVAudioInfo& info);
    // Sends the failed comment of a section again.
    bool resendComment(long section);

    // The stored user marks a comment as its own.
    static bool isOwnComment(const QVCommentContentRequest_Comments& comment);

  private:
    QVCommentPtr makeLocalComment(const std::optional<std::string>& text) const;
    QVCommentPtr makePromptComment();
    // Quoted floors and answered comment for a new comment, per the reply target.
    void placeNewComment(const QVCommentPtr& comment, bool voice);
    void postWritten(const QVCommentPtr& comment);
    // Uploads the comment's recording (its local file) and then adds it with the audio id.
    bool uploadVoice(const QVCommentPtr& comment);
    // The answer lands on the comment itself, wherever the list has moved it meanwhile.
    void postComment(QVParams parameters, const QVCommentPtr& comment, bool written);
    void settle(const QVCommentPtr& comment, bool accepted, const std::string& message, bool written);
    std::shared_ptr<QVCommentListDelegate> listDelegate() const { return delegate.lock(); }

    std::shared_ptr<QVCommentContentRequest> commentRequest_;
    std::shared_ptr<QVAddCommentRequest1> addCommentsRequest_;
    QVCommentPtr pendingComment_;
    QVCommentPtr uploadingComment_;
    std::shared_ptr<QVVoiceSocket> socket_;
};
