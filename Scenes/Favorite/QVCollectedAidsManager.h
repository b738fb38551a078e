#pragma once
// The logged-in user's favourite album ids, kept in the store so that any screen can ask at once whether an
// album is a favourite. Loaded from the favourites service on login and at start, emptied on logout, and
// changed by the screens once the service has accepted an add or a removal. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/ManagedObject.h"

class Notification;
class QVCollectionIDListRequest;

// Posted by the home feed, with no object, when it first loads after launch.
inline constexpr const char* QVAppStartNotification = "QVUserPostNotiName.AppStart";

// One stored favourite album id, with the user it belongs to. Ids repeat when added twice.
class CollectedAids : public ManagedObject {
  public:
    CollectedAids() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    std::string aid() const { return stringValue("aid").value_or(""); }
    void setAid(const std::string& value) { setValue("aid", value); }
    // Whose set the row is part of (see QVCollectedAidsManager::ownerKey).
    std::string owner() const { return stringValue("owner").value_or(""); }
    void setOwner(const std::string& value) { setValue("owner", value); }
};

class QVCollectedAidsManager : public std::enable_shared_from_this<QVCollectedAidsManager> {
  public:
    // Made on first use, observing the login, logout and application-start notifications for good.
    static std::shared_ptr<QVCollectedAidsManager> sharedInstance();

    // The load in flight; a new load replaces it, and a replaced one never delivers.
    std::shared_ptr<QVCollectionIDListRequest> getAidsRequest;
    // Called after a non-empty list from the service has been stored.
    std::function<void()> getAidsFinishedBlock;

    // Asks the service for the set when a user with a token is logged in; an empty or refused answer
    // leaves the stored set as it was.
    void getAidsList();
    // Deletes every stored id, whoever it belonged to.
    void clearDB();
    // Rows are ids of the logged-in user only: another user's ids are never seen, and with nobody logged in
    // the set reads empty and changes are dropped. Ids match as exact texts.
    std::vector<std::string> readAllItems();
    bool isItemExsit(const std::string& aid);
    // Replaces the whole stored set with the user's `aids` (duplicates stay duplicates).
    void insertItems(const std::vector<std::string>& aids);
    // Adds a row without looking for an existing one.
    void insertItem(const std::string& aid);
    // Each removal deletes the first row of that id, so an id added twice needs two.
    void removeItems(const std::vector<std::string>& aids);
    void removeItem(const std::string& aid);
    std::shared_ptr<CollectedAids> findItem(const std::string& aid);

    void onLoginRecevied(const Notification& notification);
    void onLogoutRecevied(const Notification& notification);
    void onAppStartRecevied(const Notification& notification);

    // The logged-in user's key in the rows: the user id when the record has one, else the token; empty
    // with nobody logged in.
    static std::string ownerKey();

  private:
    QVCollectedAidsManager() = default;
};
