/*
 * Keeps the comment array behind the player's table and carries each new comment from the input to
 * the service's answer. Pages come in through requestCommentData and receivePage, which rebuild or
 * extend the array. A new comment is made locally, put in the array by placeNewComment in state 1,
 * then posted; settle records the answer as state 0 (accepted) or 2 (not sent), and resendComment
 * takes only state 2. Voice takes one step more: uploadVoice gets an audio id from the socket
 * before postComment runs. Callbacks hold the comment itself, not its section, because insertions
 * shift sections.
 */
#include "Scenes/Comment/QVCommentList.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <random>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/TovikAPI.h"
#include "Scenes/Comment/QVAddCommentRequest1.h"
#include "Scenes/Comment/QVCommentHeaderView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace {

// True for an empty text too, since all_of holds on an empty range. The unsigned char parameter
// matters: isspace is undefined for negative values, which UTF-8 bytes can be as plain char.
bool onlySpaces(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::size_t floorCount(const QVCommentContentRequest_Comments& comment) {
    return comment.layersKey ? comment.layersKey->size() : 0;
}

// The path of a "file://" URL text, or the text itself when it is a plain path.
std::string pathOfFileURL(const std::string& url) {
    static const std::string scheme = "file://";
    // rfind with start 0 can match only at the very beginning, so this is a prefix test.
    if (url.rfind(scheme, 0) != 0) {
        return url;
    }
    // If the rest cannot be decoded, it is used undecoded.
    return removingPercentEncoding(url.substr(scheme.size())).value_or(url.substr(scheme.size()));
}

}  // namespace

QVCommentList::QVCommentList() = default;

QVCommentList::~QVCommentList() {
    if (commentRequest_) {
        commentRequest_->cancelRequest();
    }
    if (addCommentsRequest_) {
        addCommentsRequest_->completedHandler = nullptr;
        addCommentsRequest_->cancelRequest();
    }
}

void QVCommentList::startVideo(const std::string& vid) {
    // commentVid starts empty, so an empty vid on a new list also ends here.
    if (vid == commentVid) {
        return;
    }
    commentVid = vid;
    footerAttached = true;
    footerEnded = false;
    if (auto d = listDelegate()) {
        d->commentFooterChanged(true);
    }
    requestCommentData(false);
}

void QVCommentList::requestCommentData(bool more) {
    // Past the last page nothing is requested, but the pull that led here still has to be
    // answered.
    if (more && footerEnded) {
        if (auto d = listDelegate()) {
            d->commentFooterChanged(false);
        }
        return;
    }
    if (commentRequest_) {
        commentRequest_->cancelRequest();
    }
    auto request = std::make_shared<QVCommentContentRequest>();
    request->dynamicParameters = QVCommentContentRequest::pageParameters(commentVid, more, cursorId);
    // Both belong to the list being replaced. A further page keeps them, as its entries join the
    // same list.
    if (!more) {
        hotCommentsCount = 0;
        QVCommentHeaderView::likedCommentIds().clear();
    }
    // A strong reference here would keep the list alive for as long as the request holds its
    // handler.
    std::weak_ptr<QVCommentList> weakSelf = weak_from_this();
    request->startRequest([weakSelf, more](const std::any& model, std::shared_ptr<Error>) {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        std::shared_ptr<QVCommentContentRequest_Data> data;
        if (model.has_value()) {
            // The cast must name exactly the type the model holds; std::any_cast throws on any
            // other. An empty model leaves data null, and receivePage still runs so that the
            // footer gets its answer.
            data = std::any_cast<std::shared_ptr<QVCommentContentRequest_Data>>(model);
        }
        self->receivePage(data, more);
    });
    commentRequest_ = request;
}

void QVCommentList::receivePage(const std::shared_ptr<QVCommentContentRequest_Data>& data, bool more) {
    // A first page starts the array afresh, even when it brought no data. A further page does so
    // only if the two placeholders are not there yet.
    if (!more || commentContentArray.size() < 2) {
        auto placeholder = std::make_shared<QVCommentContentRequest_Comments>();
        // Both entries point to one object, so a value written to one placeholder would show in
        // the other.
        commentContentArray = {placeholder, placeholder};
    }
    if (data) {
        // Hot comments belong at the head of the first page only: appended later they would sit among
        // the latest comments and shift every section the hot count stands for.
        if (!more && data->hotComments && !data->hotComments->empty()) {
            commentContentArray.insert(commentContentArray.end(), data->hotComments->begin(),
                                       data->hotComments->end());
            hotCommentsCount = static_cast<long>(data->hotComments->size());
        }
        if (data->comments) {
            commentContentArray.insert(commentContentArray.end(), data->comments->begin(),
                                       data->comments->end());
        }
    }
    // The next page continues after the last entry. Placeholders carry no id, so an empty list
    // gives 0. This comes before the prompt is added, which is no comment of the service.
    cursorId = commentContentArray.back()->commentIdKey.value_or(0);
    if (onlyPlaceholders()) {
        if (auto prompt = makePromptComment()) {
            commentContentArray.insert(commentContentArray.begin() + 2, prompt);
        }
        footerAttached = false;
    }
    std::int64_t total = data && data->total ? *data->total : 0;
    // The total counts the video's comments once; the hot ones are also among the latest, so only the
    // latest listed tell whether pages are left.
    auto listed = static_cast<std::int64_t>(commentContentArray.size()) - 2 - hotCommentsCount;
    // With 2 placeholders, 3 hot and 20 latest comments the array has 25 entries and 20 count as
    // listed: a total of 45 leaves the footer open, a total of 20 ends it.
    footerEnded = !(total > listed);
    if (auto d = listDelegate()) {
        d->commentListCountTitle(total > 0 ? std::to_string(total) : std::string());
        d->commentListChanged();
        d->commentFooterChanged(false);
    }
}

// Picks a random entry of promptList and dresses it as a comment. Returns null when there is no
// list, the entry has no text "content", or its audio file is not in the bundle; receivePage then
// shows no prompt.
QVCommentPtr QVCommentList::makePromptComment() {
    if (!promptList) {
        // Set before reading, so a missing or unreadable file leaves an empty list and is not
        // tried again. A promptList assigned from outside skips this block, the logo path
        // included.
        promptList = nlohmann::json::array();
        auto bundle = Bundle::mainBundle();
        if (auto path = bundle ? bundle->pathForResource("commentPrompt", "plist") : std::nullopt) {
            nlohmann::json list;
            auto text = FileManager::defaultManager().contentsAtPath(*path);
            if (text && PropertyListSerialization::propertyListWithData(*text, list) && list.is_array()) {
                promptList = list;
            }
            if (auto logo = bundle->pathForResource("logo", "png")) {
                promptLogoPath = "file://" + *logo;
            }
        }
    }
    if (!promptList->is_array() || promptList->empty()) {
        return nullptr;
    }
    static std::mt19937 random{std::random_device{}()};
    // Only the first nine entries take part: 12 entries give indexes 0 to 8, 3 entries give 0 to
    // 2. The distribution includes its upper bound, and the empty check above keeps choices - 1
    // from wrapping round.
    auto choices = std::min<std::size_t>(promptList->size(), 9);
    const auto& entry = (*promptList)[std::uniform_int_distribution<std::size_t>(0, choices - 1)(random)];
    if (!entry.is_object() || !entry.contains("content") || !entry["content"].is_string()) {
        return nullptr;
    }
    auto prompt = std::make_shared<QVCommentContentRequest_Comments>();
    prompt->nameKey = "Palvue";
    // A missing type counts as 0, a written prompt. Only the number 1 makes it a voice prompt,
    // whose content is then the name of an m4a resource.
    if (entry.value("type", nlohmann::json(0)) == 1) {
        auto bundle = Bundle::mainBundle();
        auto audio =
            bundle ? bundle->pathForResource(entry["content"].get<std::string>(), "m4a") : std::nullopt;
        if (!audio) {
            return nullptr;
        }
        prompt->typeKey = 1;
        prompt->soundUrlKey = "file://" + *audio;
        if (entry.contains("second") && entry["second"].is_number()) {
            prompt->soundSecondKey = entry["second"].get<std::int64_t>();
        }
    } else {
        prompt->typeKey = 0;
        prompt->textKey = entry["content"].get<std::string>();
    }
    prompt->ownKey = true;
    // placeNewComment knows the prompt by this mark and removes it when a direct comment arrives.
    // The id 0 below makes replyTo refuse it.
    prompt->defaultKey = true;
    prompt->commentIdKey = 0;
    prompt->uidKey = 0;
    prompt->layersKey = std::vector<QVCommentPtr>{};
    prompt->likeCountKey = 0;
    prompt->headKey = promptLogoPath;
    prompt->commentTimeKey = nowSeconds();
    return prompt;
}

// An array not yet loaded gives 2, the bare placeholders give 3, and 12 entries give 12. With
// placeholders only, section 2 therefore has no entry behind it, and array access by section must
// check the size.
long QVCommentList::numberOfSections() const {
    // A loaded list with nothing but the placeholders keeps one section for the empty view.
    return onlyPlaceholders() ? 3 : std::max<long>(2, static_cast<long>(commentContentArray.size()));
}

// Eight floors show as eight rows; nine show as four until the comment is opened. The placeholder
// sections and the empty view's section have no rows here.
long QVCommentList::numberOfRows(long section) const {
    if (section < 2 || section >= static_cast<long>(commentContentArray.size())) {
        return 0;
    }
    const auto& comment = *commentContentArray[section];
    auto count = floorCount(comment);
    return static_cast<long>(count > kFoldedPast && !comment.openKey ? 4 : count);
}

// For 12 folded floors, rows 0 and 1 show floors 0 and 1, row 2 is the expander and row 3 shows
// floor 11. None is also returned for a row out of range, so a caller must check the row itself to
// tell the two apart.
std::optional<long> QVCommentList::floorIndexForRow(long section, long row) const {
    if (row < 0 || row >= numberOfRows(section)) {
        return std::nullopt;
    }
    const auto& comment = *commentContentArray[section];
    auto count = static_cast<long>(floorCount(comment));
    if (count > static_cast<long>(kFoldedPast) && !comment.openKey) {
        if (row == 2) {
            return std::nullopt;
        }
        return row == 3 ? count - 1 : row;
    }
    return row;
}

void QVCommentList::openFloors(long section) {
    if (section >= 2 && section < static_cast<long>(commentContentArray.size())) {
        // The mark sits on the comment, not on the section, so it stays right when entries are
        // inserted above.
        commentContentArray[section]->openKey = true;
        if (auto d = listDelegate()) {
            d->commentListChanged();
        }
    }
}

// For a floor, row indexes the floors directly and is not a table row. In a folded comment the two
// differ: with 12 floors, table row 3 is floor 11, so the row must first go through
// floorIndexForRow.
bool QVCommentList::replyTo(long section, long row, bool header) {
    currentIndexPath = std::make_pair(section, row);
    if (section < 2 || section >= static_cast<long>(commentContentArray.size())) {
        return false;
    }
    auto entry = commentContentArray[section];
    QVCommentPtr answered = entry;
    if (!header) {
        if (!entry->layersKey || row < 0 || row >= static_cast<long>(entry->layersKey->size())) {
            return false;
        }
        answered = (*entry->layersKey)[row];
    }
    // A comment without an id on the service (the prompt, or one sent from here and not reloaded) cannot be
    // answered: the reply could never be sent.
    if (!answered->commentIdKey || *answered->commentIdKey == 0) {
        return false;
    }
    replyCommentType = header ? ReplyCommentState::FloorHost : ReplyCommentState::StoreyFloor;
    return true;
}

// False when no user is stored or either id is missing; two missing ids do not count as equal.
bool QVCommentList::isOwnComment(const QVCommentContentRequest_Comments& comment) {
    auto user = TovikAPI::storedUser();
    return user && user->userId && comment.uidKey && *comment.uidKey == *user->userId;
}

// A null text makes a voice comment (type 1), to which sendVoiceComment adds the sound. The
// comment starts in state 1 and with id 0, since the service has not yet given it one.
QVCommentPtr QVCommentList::makeLocalComment(const std::optional<std::string>& text) const {
    auto user = TovikAPI::storedUser();
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    comment->commentIdKey = 0;
    comment->uidKey = user && user->userId ? *user->userId : 0;
    if (user && user->userName) {
        comment->nameKey = user->userName;
    }
    comment->headKey = user && user->imageUrl ? *user->imageUrl : std::string();
    comment->typeKey = text ? 0 : 1;
    comment->textKey = text;
    comment->stateKey = 1;
    comment->ownKey = true;
    comment->commentTimeKey = nowSeconds();
    return comment;
}

// Works out what the comment answers, then inserts it. It must run before the comment is posted,
// because superCommentId, set here, is what goes out as toCommentId. The answered comment is held
// by pointer, so the insertion cannot change which one is meant.
void QVCommentList::placeNewComment(const QVCommentPtr& comment, bool voice) {
    QVCommentPtr answered;
    std::vector<QVCommentPtr> quoted;
    auto size = static_cast<long>(commentContentArray.size());
    auto target = replyCommentType;
    // The list may have been rebuilt since replyTo stored the section. A section that no longer
    // exists turns the reply into a direct comment.
    if (target != ReplyCommentState::DirectComment &&
        (!currentIndexPath || currentIndexPath->first < 2 || currentIndexPath->first >= size)) {
        target = ReplyCommentState::DirectComment;
    }
    if (target == ReplyCommentState::StoreyFloor) {
        auto entry = commentContentArray[currentIndexPath->first];
        auto row = currentIndexPath->second;
        if (entry->layersKey && row >= 0 && row < static_cast<long>(entry->layersKey->size())) {
            const auto& floors = *entry->layersKey;
            answered = floors[row];
            // Quotes the chain up to and including the answered floor: row 2 quotes floors 0, 1
            // and 2.
            quoted.assign(floors.begin(), floors.begin() + row + 1);
            // The limit in this branch holds for written replies only. Row 20 would quote 21
            // floors, so a written reply keeps just the answered one while a voice reply keeps
            // them all.
            if (!voice && quoted.size() > kMaxQuotedFloors) {
                quoted = {answered};
            }
        } else {
            target = ReplyCommentState::DirectComment;
        }
    } else if (target == ReplyCommentState::FloorHost) {
        answered = commentContentArray[currentIndexPath->first];
        if (answered->layersKey) {
            // This copies the vector, so adding the answered comment below does not lengthen its
            // own chain. With 19 floors the reply quotes 20; with 20 it would be 21, and only the
            // answered comment remains.
            quoted = *answered->layersKey;
        }
        quoted.push_back(answered);
        if (quoted.size() > kMaxQuotedFloors) {
            quoted = {answered};
        }
    }
    // Tested separately and not as an else, because the floor branch above can fall back to a
    // direct comment.
    if (target == ReplyCommentState::DirectComment) {
        comment->likeCountKey = 0;
        if (commentContentArray.size() > 2 && commentContentArray[2]->defaultKey) {
            commentContentArray.erase(commentContentArray.begin() + 2);
        }
    }
    comment->layersKey = quoted;
    // A comment can be sent before any page has arrived. The placeholders must still come first,
    // or it would take an album section.
    if (commentContentArray.size() < 2) {
        auto placeholder = std::make_shared<QVCommentContentRequest_Comments>();
        commentContentArray = {placeholder, placeholder};
    }
    // New comments go to the head of the latest ones, after the hot ones: 3 hot comments give
    // index 5. The minimum keeps the index within the array if fewer entries are present than the
    // hot count says.
    auto at =
        std::min<std::size_t>(static_cast<std::size_t>(hotCommentsCount) + 2, commentContentArray.size());
    commentContentArray.insert(commentContentArray.begin() + static_cast<long>(at), comment);
    comment->superCommentId = answered ? answered->commentIdKey.value_or(0) : 0;
    commentRequestId = answered ? answered->commentIdKey : std::optional<std::int64_t>(0);
    if (auto d = listDelegate()) {
        d->commentListChanged();
    }
}

// True means that the comment is in the list and its request has been made, not that the service
// accepted it; that comes later through settle.
bool QVCommentList::sendWrittenComment(const std::string& text) {
    if (onlySpaces(text)) {
        replyCommentType = ReplyCommentState::DirectComment;
        return false;
    }
    auto comment = makeLocalComment(text);
    placeNewComment(comment, false);
    postWritten(comment);
    // The target can be cleared before the answer comes, since the comment already carries the id
    // it replies to.
    replyCommentType = ReplyCommentState::DirectComment;
    return true;
}

// Serves first sends and resends alike. The play time is therefore that of the moment of posting,
// cut to whole seconds; without a delegate it is 0 and the source is empty.
void QVCommentList::postWritten(const QVCommentPtr& comment) {
    auto delegateNow = listDelegate();
    QVParams parameters{
        {"type", 0},
        {"vid", commentVid},
        {"text", comment->textKey.value_or("")},
        {"toCommentId", comment->superCommentId},
        {"playTime", static_cast<std::int64_t>(delegateNow ? delegateNow->commentPlayTime() : 0)},
        {"source", delegateNow ? delegateNow->commentSource() : std::string()}};
    postComment(std::move(parameters), comment, true);
}

bool QVCommentList::sendVoiceComment(const QVAudioInfo& info) {
    auto comment = makeLocalComment(std::nullopt);
    comment->soundUrlKey = info.filePath;
    // Rounded up, so 3.2 seconds are sent as 4 and a short recording does not become 0.
    comment->soundSecondKey = static_cast<std::int64_t>(std::ceil(info.duration));
    auto user = TovikAPI::storedUser();
    if (!user || !user->imageUrl) {
        // makeLocalComment gives an empty text when the user has no picture; a voice comment
        // carries no value at all.
        comment->headKey.reset();
    }
    placeNewComment(comment, true);
    // On false the comment is already in the list, marked as not sent, and can be sent again from
    // there.
    return uploadVoice(comment);
}

bool QVCommentList::resendComment(long section) {
    if (section < 2 || section >= static_cast<long>(commentContentArray.size())) {
        return false;
    }
    auto comment = commentContentArray[section];
    // Only a failed comment passes. As the state becomes 1 right below, a second tap during the
    // sending is refused.
    if (comment->stateKey != 2) {
        return false;
    }
    comment->stateKey = 1;
    if (auto d = listDelegate()) {
        d->commentListChanged();
    }
    // A comment without a type takes the voice path, because -1 is not 0. Either way the comment
    // keeps its place, its quoted floors and its superCommentId.
    if (comment->typeKey.value_or(-1) == 0) {
        postWritten(comment);
        return true;
    }
    if (!comment->soundSecondKey) {
        comment->soundSecondKey = 2;
    }
    return uploadVoice(comment);
}

bool QVCommentList::uploadVoice(const QVCommentPtr& comment) {
    auto host = voiceHost;
    auto port = voicePort;
    // Host and port go together: a voiceHost that is set is used with voicePort, and without one
    // both come from the configuration.
    if (host.empty()) {
        auto& api = TovikAPI::sharedInstance();
        host = api._hosts ? api._hosts->audioSocketHost : std::string();
        port = api._hosts ? api._hosts->audioSocketPort : 0;
    }
    auto audio =
        FileManager::defaultManager().contentsAtPath(pathOfFileURL(comment->soundUrlKey.value_or("")));
    // Checked before the running upload is touched, so an unreadable recording fails alone.
    if (!audio) {
        settle(comment, false, "发送失败", false);
        return false;
    }
    // A new upload ends the one still running: its comment stays unsent, to be sent again.
    if (socket_ && socket_->isUploading() && uploadingComment_ && uploadingComment_ != comment &&
        uploadingComment_->stateKey == 1) {
        uploadingComment_->stateKey = 2;
    }
    uploadingComment_ = comment;
    socket_ = std::make_shared<QVVoiceSocket>(host, port, voiceTimeouts);
    // The list owns the socket, so a strong reference in its callback could form a cycle.
    std::weak_ptr<QVCommentList> weakSelf = weak_from_this();
    bool started =
        socket_->upload(std::move(*audio), [weakSelf, comment](const QVVoiceSocket::Outcome& outcome) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // Without an audio id there is nothing to add to the video, so the attempt ends here
            // with the socket's message.
            if (!outcome.audioId) {
                self->settle(comment, false, outcome.message, false);
                return;
            }
            auto d = self->listDelegate();
            // These values are gathered when the upload has finished, so the play time is that of
            // this moment and not of the recording.
            QVParams parameters{{"token", TovikAPI::storedUserToken()},
                                {"type", 1},
                                {"vid", self->commentVid},
                                {"soundUrl", *outcome.audioId},
                                {"toCommentId", comment->superCommentId},
                                {"playTime", static_cast<std::int64_t>(d ? d->commentPlayTime() : 0)},
                                {"device", QVDeviceInfo::currentFacts().deviceIdentifier.value_or("")},
                                {"soundSecond", comment->soundSecondKey.value_or(2)},
                                {"source", d ? d->commentSource() : std::string()}};
            self->postComment(std::move(parameters), comment, false);
        });
    if (!started) {
        settle(comment, false, "连接失败", false);
    }
    return started;
}

// Only one add request is kept at a time. Starting another gives up the earlier one, whose comment
// is marked here because its handler no longer will.
void QVCommentList::postComment(QVParams parameters, const QVCommentPtr& comment, bool written) {
    if (addCommentsRequest_) {
        // The earlier comment's answer will not come: it stays unsent, to be sent again.
        addCommentsRequest_->completedHandler = nullptr;
        // The handler is cleared first, so that cancelling cannot report back through it. A
        // comment being posted again is left in state 1.
        addCommentsRequest_->cancelRequest();
        if (pendingComment_ && pendingComment_ != comment && pendingComment_->stateKey == 1) {
            pendingComment_->stateKey = 2;
        }
    }
    auto request = std::make_shared<QVAddCommentRequest1>();
    request->parameters = std::move(parameters);
    std::weak_ptr<QVCommentList> weakSelf = weak_from_this();
    request->startRequest([weakSelf, comment, written](std::shared_ptr<QVAddCommentRequest_Item> model,
                                                       std::shared_ptr<Error> error) {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        // An error discards the model, so the outcome is read as if there were no reply.
        auto outcome = QVAddCommentOutcome::read(error ? nullptr : model);
        // Both members are emptied before settle, which calls the delegate: a comment sent from
        // there sets them anew, and clearing them afterwards would lose its request.
        self->addCommentsRequest_.reset();
        self->pendingComment_.reset();
        self->settle(comment, outcome.accepted, outcome.message, written);
    });
    addCommentsRequest_ = request;
    pendingComment_ = comment;
}

void QVCommentList::settle(const QVCommentPtr& comment, bool accepted, const std::string& message,
                           bool written) {
    // Set before the delegate is looked up, so the comment keeps its result even when no screen is
    // there to show it.
    comment->stateKey = accepted ? 0 : 2;
    replyCommentType = ReplyCommentState::DirectComment;
    auto d = listDelegate();
    if (!d) {
        return;
    }
    d->commentListMessage(message);
    // Voice comments leave the input bar alone, as its text is not theirs.
    if (written) {
        d->writtenCommentSettled(accepted);
    }
    // Comes after the state change, so the reloaded table shows the new mark.
    d->commentListChanged();
}
