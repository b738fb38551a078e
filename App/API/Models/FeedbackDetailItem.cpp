#include "App/API/Models/FeedbackDetailItem.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVDateTransform.h"

const QVKeyTable<FeedbackDetailItem>& FeedbackDetailItem::keyTable() {
    static const auto table = QVKeyTable<FeedbackDetailItem>()
                                  .bind("content", &FeedbackDetailItem::content)
                                  .bind("user_id", &FeedbackDetailItem::user_id)
                                  .bind("editor", &FeedbackDetailItem::editor)
                                  .bind("time", &FeedbackDetailItem::time, QVDateTransform())
                                  .bind("type", &FeedbackDetailItem::type);
    return table;
}

bool FeedbackDetailItem::operator==(const FeedbackDetailItem& other) const {
    return qvModelEqual(content, other.content) && qvModelEqual(user_id, other.user_id) &&
           qvModelEqual(editor, other.editor) && qvModelEqual(time, other.time) &&
           qvModelEqual(type, other.type);
}
