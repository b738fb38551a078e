/*
 * Paints the screen white each time it is about to appear, and on request adds a comment input bar
 * or shows the sheet held in shareView; a chosen platform is ignored here.
 */
#include "Scenes/CommentTest/QVCommentTestViewController.h"

#include "Scenes/Comment/QVWriteCommentView.h"
#include "platform/uikit/UIColor.h"

void QVCommentTestViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::whiteColor());
}

void QVCommentTestViewController::setupUI() {
    QVWriteCommentView::create(view());
}

void QVCommentTestViewController::example() {
    if (shareView) {
        shareView->shareShow(view(), true);
    }
}

void QVCommentTestViewController::chooseSharePlatform(int shareType) {
    (void)shareType;
}
