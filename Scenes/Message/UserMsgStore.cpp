/*
 * Keeps messages in the default Core Data context, each row tagged with its owner. A reply goes in
 * through saveWebData, getAllLocalData reads the rows back, and combineArray turns them into day
 * groups. combineArray passes over messages already marked sorted, so resetSort must run before
 * the same objects are grouped again. Without a context, reads return nothing and writes are
 * skipped, but a given completion is still posted.
 */
#include "Scenes/Message/UserMsgStore.h"

#include <cmath>
#include <ctime>

#include "App/API/Models/BaseMsg.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Message/ClampedTime.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Posts the completion instead of calling it, so it runs after the calling method has returned,
// even on the main thread.
void finishOnMain(std::function<void()> complete) {
    if (complete) {
        RunLoop::main().post(std::move(complete));
    }
}

std::string localDay(const QVDate& date) {
    auto seconds = qvClampedTime(date);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

}  // namespace

std::string UserMsgStore::currentOwner() {
    auto user = GlobalSingleton::userinfoModel();
    if (!user) {
        return {};
    }
    if (user->userId) {
        // The "digest:" prefix keeps such an owner from ever equalling a numeric id.
        return std::to_string(*user->userId);
    }
    // A user without an id yet is named by a digest of the token: the token itself stays out of the file.
    return user->token && !user->token->empty() ? "digest:" + SHA256::hex(*user->token) : std::string();
}

bool UserMsgStore::isSameDay(const QVDate& a, const QVDate& b) {
    return localDay(a) == localDay(b);
}

// The limit goes with the descending sort, so the oldest rows are the ones left out. An empty
// owner gets no rows.
std::vector<std::shared_ptr<UseMsg>> UserMsgStore::getAllLocalData(const std::string& owner) {
    auto context = CoreDataStack::defaultContext();
    if (!context || owner.empty()) {
        return {};
    }
    return context->findAll<UseMsg>(Predicate::equals("owner", owner), SortDescriptor{"time", false},
                                    kPageItems);
}

void UserMsgStore::resetSort(const std::vector<std::shared_ptr<UseMsg>>& messages) {
    for (const auto& message : messages) {
        message->sorted = false;
    }
}

// Each unmarked message opens a group and collects the later ones of its day, marking them so that
// the outer loop passes over them. Messages of 3 May 10:00, 3 May 09:00 and 2 May 20:00 give two
// groups, of two and one. Groups and their rows keep the input's order, so the list must arrive
// newest first, and it must hold no null.
std::vector<UserMsgStore::Group> UserMsgStore::combineArray(
    const std::vector<std::shared_ptr<UseMsg>>& messages) {
    std::vector<Group> groups;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        auto& first = messages[i];
        if (first->sorted) {
            continue;
        }
        first->sorted = true;
        auto day = first->time();
        if (!day) {
            continue;
        }
        Group group{first};
        for (std::size_t j = i + 1; j < messages.size(); ++j) {
            auto& later = messages[j];
            if (later->sorted) {
                continue;
            }
            auto time = later->time();
            if (!time) {
                later->sorted = true;
            } else if (isSameDay(*day, *time)) {
                later->sorted = true;
                group.push_back(later);
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

void UserMsgStore::saveWebData(const std::vector<std::shared_ptr<BaseMsg>>& items,
                               std::function<void()> complete, const std::string& owner) {
    auto context = CoreDataStack::defaultContext();
    if (context && !owner.empty()) {
        for (std::size_t i = 0; i < items.size() && i < kPageItems; ++i) {
            const auto& item = items[i];
            if (!item) {
                continue;
            }
            // The key includes the owner, so the same message stored for two accounts has two
            // rows. A known row is filled again with the new values; rows the reply doesn't
            // mention stay.
            auto row = context->findFirstByAttribute<UseMsg>("msgKey", UseMsg::keyOf(owner, *item));
            if (!row) {
                row = context->create<UseMsg>();
            }
            row->fill(owner, *item);
        }
        context->saveAndWait();
    }
    finishOnMain(std::move(complete));
}

void UserMsgStore::deleteData(const std::shared_ptr<UseMsg>& message, std::function<void()> complete) {
    deleteDatas({message}, std::move(complete));
}

void UserMsgStore::deleteDatas(const std::vector<std::shared_ptr<UseMsg>>& messages,
                               std::function<void()> complete) {
    if (auto context = CoreDataStack::defaultContext()) {
        for (const auto& message : messages) {
            if (message) {
                context->deleteObject(message);
            }
        }
        // One save covers the whole batch.
        context->saveAndWait();
    }
    finishOnMain(std::move(complete));
}

void UserMsgStore::deleteAllData(std::function<void()> complete, const std::string& owner) {
    if (auto context = CoreDataStack::defaultContext(); context && !owner.empty()) {
        // No limit here, unlike in getAllLocalData: rows beyond the first page have to go too.
        for (const auto& message : context->findAll<UseMsg>(Predicate::equals("owner", owner))) {
            context->deleteObject(message);
        }
        context->saveAndWait();
    }
    finishOnMain(std::move(complete));
}
