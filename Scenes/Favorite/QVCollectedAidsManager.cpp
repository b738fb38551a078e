/*
 * Mirrors the logged-in user's favourite album ids in the store, one row per id, each tagged with
 * a key for its user. Login and application start lead through getAidsList to the service, whose
 * reply insertItems writes over the whole table; logout empties it. Lookups and changes by id go
 * straight to the store, and no copy of the set is held in memory. They work out ownerKey anew on
 * each call, so what they see follows the user stored at that moment.
 */
#include "Scenes/Favorite/QVCollectedAidsManager.h"

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVCollectionIDResponse.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Favorite/QVFavorRequests.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// Saves the rows changed so far; a failed save is only logged, as nobody could act on it.
void saveCollectedAids(ManagedObjectContext& context) {
    if (!context.saveAndWait()) {
        QV_LOG_ERROR("favourite album ids not saved: " + context.lastError());
    }
}

// The first row of `aid` in store order that belongs to `owner`; none when there is none.
std::shared_ptr<CollectedAids> firstOwnedRow(ManagedObjectContext& context, const std::string& owner,
                                             const std::string& aid) {
    // The fetch is by id alone and the owner is compared here, so other users' rows are stepped
    // over: with rows (7, id:1) and (7, id:2) and the owner id:2, the second row is returned.
    for (auto& row : context.findAll<CollectedAids>(Predicate::equals("aid", aid))) {
        if (row->owner() == owner) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The attribute names must match those in the accessors, the predicates and the position
// lookup of insertItems.
const EntityDescription& CollectedAids::entity() {
    static const EntityDescription entity("CollectedAids", {{"aid", AttributeType::String, {}, true},
                                                            {"owner", AttributeType::String, {}, false}});
    return entity;
}

std::shared_ptr<QVCollectedAidsManager> QVCollectedAidsManager::sharedInstance() {
    static const std::shared_ptr<QVCollectedAidsManager> instance = [] {
        // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr is
        // also what lets getAidsList call shared_from_this.
        std::shared_ptr<QVCollectedAidsManager> made(new QVCollectedAidsManager());
        auto& center = NotificationCenter::defaultCenter();
        // The handlers hold the manager weakly, so observing does not keep it alive, and a handler
        // that outlives it does nothing.
        std::weak_ptr<QVCollectedAidsManager> weak = made;
        center.addObserver(made.get(), QVUserPostNotiName::Login, nullptr, [weak](const Notification& note) {
            if (auto self = weak.lock()) {
                self->onLoginRecevied(note);
            }
        });
        center.addObserver(made.get(), QVUserPostNotiName::Logout, nullptr, [weak](const Notification& note) {
            if (auto self = weak.lock()) {
                self->onLogoutRecevied(note);
            }
        });
        center.addObserver(made.get(), QVAppStartNotification, nullptr, [weak](const Notification& note) {
            if (auto self = weak.lock()) {
                self->onAppStartRecevied(note);
            }
        });
        return made;
    }();
    return instance;
}

std::string QVCollectedAidsManager::ownerKey() {
    auto user = QVUserSession::storedUser();
    if (!user) {
        return {};
    }
    // The prefixes keep the two kinds of key apart: user id 42 gives "id:42", which no digest key
    // can equal. The id wins even when there is a token. Rows are matched by this exact text, so
    // another format would no longer find the rows already stored.
    if (user->userId) {
        return "id:" + std::to_string(*user->userId);
    }
    // A user without an id yet is named by a digest of the token: the token itself stays out of the file.
    return user->token && !user->token->empty() ? "digest:" + SHA256::hex(*user->token) : std::string();
}

void QVCollectedAidsManager::getAidsList() {
    auto user = QVUserSession::storedUser();
    if (!user || !user->token || user->token->empty()) {
        return;
    }
    auto request = std::make_shared<QVCollectionIDListRequest>();
    // The manager holds the request and the request is given the callback; a strong capture here
    // could make the two keep each other alive.
    std::weak_ptr<QVCollectedAidsManager> weak = shared_from_this();
    getAidsRequest = request;
    request->startRequest([weak](const std::any& model, std::shared_ptr<Error>) {
        auto self = weak.lock();
        const auto* reply = std::any_cast<QVCollectionIDResponse>(&model);
        // The pointer form of any_cast gives null for a missing or different model instead of
        // throwing, so such a reply ends here and the error itself is not looked at. An empty list
        // must end here too, or insertItems would empty the table.
        if (!self || !reply || reply->aidItems.empty()) {
            return;
        }
        // Stored before the block is called, so that the block can read the new set.
        self->insertItems(reply->aidItems);
        if (self->getAidsFinishedBlock) {
            self->getAidsFinishedBlock();
        }
    });
}

void QVCollectedAidsManager::clearDB() {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    // No owner is asked for, so this also works when the stored user is already gone.
    context->truncateAll<CollectedAids>();
    saveCollectedAids(*context);
}

std::vector<std::string> QVCollectedAidsManager::readAllItems() {
    std::vector<std::string> aids;
    auto context = CoreDataStack::defaultContext();
    auto owner = ownerKey();
    if (!context || owner.empty()) {
        return aids;
    }
    for (const auto& row : context->findAll<CollectedAids>(Predicate::equals("owner", owner))) {
        aids.push_back(row->aid());
    }
    return aids;
}

bool QVCollectedAidsManager::isItemExsit(const std::string& aid) {
    return findItem(aid) != nullptr;
}

// Null covers three cases alike: no store, nobody logged in, and no row of this id for the user.
// isItemExsit answers false for all of them.
std::shared_ptr<CollectedAids> QVCollectedAidsManager::findItem(const std::string& aid) {
    auto context = CoreDataStack::defaultContext();
    auto owner = ownerKey();
    if (!context || owner.empty()) {
        return nullptr;
    }
    return firstOwnedRow(*context, owner, aid);
}

void QVCollectedAidsManager::insertItems(const std::vector<std::string>& aids) {
    auto context = CoreDataStack::defaultContext();
    auto owner = ownerKey();
    if (!context || owner.empty()) {
        return;
    }
    // Another user's rows go too: the table only ever holds the set of the user last loaded.
    context->truncateAll<CollectedAids>();
    // A set may hold hundreds of thousands of ids: each row is written once, with its values, and no
    // object is made for it.
    const auto& entity = CollectedAids::entity();
    // The values are filled by position, so both positions are looked up once before the rows. For
    // the ids 3 and 8 and the owner "id:42" the rows become (3, id:42) and (8, id:42); an empty
    // list leaves the table empty.
    const auto aidAt = static_cast<std::size_t>(entity.indexOf("aid"));
    const auto ownerAt = static_cast<std::size_t>(entity.indexOf("owner"));
    context->insertRows(entity, aids.size(), [&](std::size_t row, std::vector<AttributeValue>& values) {
        values[aidAt] = aids[row];
        values[ownerAt] = owner;
    });
    saveCollectedAids(*context);
}

void QVCollectedAidsManager::insertItem(const std::string& aid) {
    auto context = CoreDataStack::defaultContext();
    auto owner = ownerKey();
    if (!context || owner.empty()) {
        return;
    }
    auto row = context->create<CollectedAids>();
    row->setAid(aid);
    // A row left without an owner would read as owned by the empty text, which no lookup here ever
    // searches for.
    row->setOwner(owner);
    saveCollectedAids(*context);
}

void QVCollectedAidsManager::removeItems(const std::vector<std::string>& aids) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    // The user is read once and the removals saved together, however many ids the list deletes.
    auto owner = ownerKey();
    if (!owner.empty()) {
        for (const auto& aid : aids) {
            // An id without a row is passed over and the rest of the list still goes on.
            if (auto row = firstOwnedRow(*context, owner, aid)) {
                context->deleteObject(row);
            }
        }
    }
    saveCollectedAids(*context);
}

void QVCollectedAidsManager::removeItem(const std::string& aid) {
    removeItems({aid});
}

void QVCollectedAidsManager::onLoginRecevied(const Notification&) {
    getAidsList();
}

void QVCollectedAidsManager::onLogoutRecevied(const Notification&) {
    clearDB();
}

// A user still logged in from an earlier run gets the set loaded anew; without a stored token
// getAidsList returns at once.
void QVCollectedAidsManager::onAppStartRecevied(const Notification& notification) {
    onLoginRecevied(notification);
}
