#pragma once
// Keeps the feedback chat on the device: the conversation as FeedbackItem rows (one per distinct item,
// with its time stamp, and each belonging to the user logged in when it was saved) and the question list
// of each type as one QuestionFeedbackItem row per type id (the first list saved for an id stays). An item
// saved again (the editors' replies come with every visit to the settings) keeps its one row; a user sees
// and clears only their own conversation. Completions run on the main loop once the save has finished.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "App/API/QVDate.h"
#include "platform/coredata/ManagedObject.h"

struct QVFeedbackItem;

// The cache row of one question type's list, kept as the item's indented JSON.
class QuestionFeedbackItem : public ManagedObject {
  public:
    QuestionFeedbackItem() : ManagedObject(entity()) {}
    static const EntityDescription& entity();
};

class QVFeedbackItemStore {
  public:
    using Completion = std::function<void(bool success)>;

    static void saveToDB(const std::vector<std::shared_ptr<QVFeedbackItem>>& items, Completion completion);
    // Empties the logged-in user's conversation and the cached question lists.
    static void removeAll(Completion completion);

    // The logged-in user's stored conversation, oldest first; rows whose text does not map are left out, rows
    // without a time stamp come first.
    static std::vector<std::shared_ptr<QVFeedbackItem>> loadHistory();
    // The cached question list of a type, or none.
    static std::shared_ptr<QVFeedbackItem> cachedQuestionList(std::int64_t typeId);

    // The item's JSON presentation (indented).
    static std::string jsonPresentation(const QVFeedbackItem& item);
    static QVDate now();
};
