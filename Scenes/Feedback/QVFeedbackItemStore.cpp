/*
 * Stores and reads the feedback chat through the default Core Data context. Saving sends each item
 * either to the per-type question cache or to the logged-in user's conversation, skips what is
 * already there and commits the batch with one save. Loading reads that user's rows back and sorts
 * them by time, while clearing removes them together with the whole cache. Without a context,
 * saving and clearing report failure and the readers return nothing.
 */
#include "Scenes/Feedback/QVFeedbackItemStore.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "App/API/Models/FeedbackItem.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/QVMapper.h"
#include "Scenes/Message/UserMsgStore.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Names one item of one user's conversation; an array keeps the text unambiguous whatever the two hold.
std::string itemKey(const std::string& owner, const QVFeedbackItem& item) {
    // The dump is compact, and invalid UTF-8 is replaced instead of making the JSON library throw
    // in the middle of a save.
    return nlohmann::json::array({owner, QVMapper<QVFeedbackItem>::toJSONString(item)})
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Queues the completion instead of calling it in place, so that even an immediate failure reaches
// the caller as a later turn of the main loop. An empty completion is skipped.
void finishFeedbackSave(QVFeedbackItemStore::Completion completion, bool success) {
    if (completion) {
        RunLoop::main().post([completion = std::move(completion), success] { completion(success); });
    }
}

}  // namespace

const EntityDescription& QuestionFeedbackItem::entity() {
    // Built on first use and then shared, because the constructor of every row asks for it.
    static const EntityDescription entity(
        "QuestionFeedbackItem",
        {{"id", AttributeType::Integer, {}, true}, {"jsonPresentation", AttributeType::String}});
    return entity;
}

QVDate QVFeedbackItemStore::now() {
    // The cast cuts off any precision finer than QVDate holds.
    return std::chrono::time_point_cast<QVDate::duration>(std::chrono::system_clock::now());
}

// Gives the text that is stored in the rows. Duplicates are recognised by itemKey(), which
// serialises the item separately, so the layout chosen here plays no part in that.
std::string QVFeedbackItemStore::jsonPresentation(const QVFeedbackItem& item) {
    return QVMapper<QVFeedbackItem>::toJSONString(item, true);
}

void QVFeedbackItemStore::saveToDB(const std::vector<std::shared_ptr<QVFeedbackItem>>& items,
                                   Completion completion) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        finishFeedbackSave(std::move(completion), false);
        return;
    }
    auto owner = UserMsgStore::currentOwner();
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        std::int64_t typeId = item->typeId.value_or(0);
        // A missing type id counts as 0. With type id 7 and no time stamp an item goes to the
        // cache; with type id 7 and a time stamp, or with no type id at all, it goes to the
        // conversation.
        if (!item->timeStamp && typeId != 0) {
            if (!context->findFirstByAttribute<QuestionFeedbackItem>("id", typeId)) {
                auto row = context->create<QuestionFeedbackItem>();
                row->setValue("id", typeId);
                row->setValue("jsonPresentation", jsonPresentation(*item));
            }
            continue;
        }
        // The owner is part of the key, so two users can each hold a row for the same item.
        auto key = itemKey(owner, *item);
        if (context->findFirstByAttribute<FeedbackItem>("itemKey", key)) {
            continue;
        }
        auto row = context->create<FeedbackItem>();
        row->setTimeStamp(item->timeStamp);
        row->setJsonPresentation(jsonPresentation(*item));
        row->setValue("owner", owner);
        row->setValue("itemKey", key);
    }
    // Rows created above are committed here together, and the completion gets the result of this
    // one save.
    finishFeedbackSave(std::move(completion), context->saveAndWait());
}

void QVFeedbackItemStore::removeAll(Completion completion) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        finishFeedbackSave(std::move(completion), false);
        return;
    }
    for (const auto& row :
         context->findAll<FeedbackItem>(Predicate::equals("owner", UserMsgStore::currentOwner()))) {
        context->deleteObject(row);
    }
    // Cache rows carry no owner, so the whole table is emptied. The save runs only if that worked,
    // and a failure of either step is reported as false.
    bool ok = context->truncateAll<QuestionFeedbackItem>() && context->saveAndWait();
    finishFeedbackSave(std::move(completion), ok);
}

std::vector<std::shared_ptr<QVFeedbackItem>> QVFeedbackItemStore::loadHistory() {
    std::vector<std::shared_ptr<QVFeedbackItem>> items;
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return items;
    }
    for (const auto& row :
         context->findAll<FeedbackItem>(Predicate::equals("owner", UserMsgStore::currentOwner()))) {
        if (auto item = row->feedback()) {
            items.push_back(std::move(item));
        }
    }
    // Two items without a time stamp compare as equal, which keeps the ordering valid for the
    // sort. Being stable, it leaves items with equal stamps in the order they were fetched.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        if (!a->timeStamp || !b->timeStamp) {
            return !a->timeStamp && b->timeStamp;
        }
        return *a->timeStamp < *b->timeStamp;
    });
    return items;
}

std::shared_ptr<QVFeedbackItem> QVFeedbackItemStore::cachedQuestionList(std::int64_t typeId) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return nullptr;
    }
    auto row = context->findFirstByAttribute<QuestionFeedbackItem>("id", typeId);
    if (!row) {
        return nullptr;
    }
    return QVMapper<QVFeedbackItem>::fromJSONString(row->stringValue("jsonPresentation").value_or(""));
}
