#pragma once
// What the comment views ask of their host (the player screen): replies, voice play and stop, sending a
// failed comment again, login. Every operation is optional.

#include <memory>

#include "platform/uikit/NSIndexPath.h"

class UIButton;
struct QVCommentContentRequest_Comments;

class QVCommentViewsDelegate {
  public:
    virtual ~QVCommentViewsDelegate() = default;
    // A floor row's reply control: the index path names the section and the floor.
    virtual void replyCommentForCell(const NSIndexPath& indexPath) { (void)indexPath; }
    virtual void speechSoundCommentsForCell(UIButton& playButton, const NSIndexPath& indexPath) {
        (void)playButton;
        (void)indexPath;
    }
    // A footer's voice: the section's own comment.
    virtual void speechSoundCommentsForFooter(UIButton& playButton, long section) {
        (void)playButton;
        (void)section;
    }
    virtual void resendComment(const std::shared_ptr<QVCommentContentRequest_Comments>& comment,
                               long section) {
        (void)comment;
        (void)section;
    }
    virtual void replyCommentForHeader(long section) { (void)section; }
    // A like tapped while nobody is logged in.
    virtual void userLoginForComment() {}
    // Floors of a section were expanded.
    virtual void floorsOpened(long section) { (void)section; }
};
