#pragma once
// A working context on one SQLite store file: creates, fetches, deletes and saves entity objects. Every
// change goes into an open transaction that saveAndWait() commits, so unsaved changes are visible to this
// context's fetches but vanish if the process stops before the save. Values always reach SQL as bound
// parameters; table and column names come only from entity definitions. One context may be used from
// several threads; its operations are serialised.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/coredata/EntityDescription.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/Predicate.h"
#include "platform/coredata/SortDescriptor.h"

struct sqlite3_stmt;

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
  public:
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    // Opens the store file, creating it when missing; empty when it cannot be opened. A file that fails
    // SQLite's consistency check (not a database, truncated, damaged) is moved aside to
    // "<file>.corrupt" (or ".corrupt-2", ...) with its journals, logged, and a new empty store is opened.
    static std::shared_ptr<ManagedObjectContext> open(const std::filesystem::path& file);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::filesystem::path& storeFile() const { return file_; }

    // Untyped forms; `factory` builds the object class that represents the entity.
    std::shared_ptr<ManagedObject> insertObject(const EntityDescription& entity, const Factory& factory = {});
    std::vector<std::shared_ptr<ManagedObject>> fetch(
        const EntityDescription& entity, const std::optional<Predicate>& predicate = std::nullopt,
        const std::optional<SortDescriptor>& sort = std::nullopt, std::size_t limit = 0,
        const Factory& factory = {});

    // Typed forms for entity classes T with `static const EntityDescription& entity()` and a default
    // constructor.
    template <class T>
    std::shared_ptr<T> create() {
        return std::static_pointer_cast<T>(insertObject(T::entity(), factoryOf<T>()));
    }
    template <class T>
    // `limit` 0: every row.
    std::vector<std::shared_ptr<T>> findAll(const std::optional<Predicate>& predicate = std::nullopt,
                                            const std::optional<SortDescriptor>& sort = std::nullopt,
                                            std::size_t limit = 0) {
        return cast<T>(fetch(T::entity(), predicate, sort, limit, factoryOf<T>()));
    }
    template <class T>
    std::shared_ptr<T> findFirstByAttribute(std::string attribute, AttributeValue value) {
        auto found = cast<T>(fetch(T::entity(), Predicate::equals(std::move(attribute), std::move(value)), {},
                                   1, factoryOf<T>()));
        return found.empty() ? nullptr : found.front();
    }
    template <class T>
    std::shared_ptr<T> findFirst(const Predicate& predicate) {
        auto found = cast<T>(fetch(T::entity(), predicate, {}, 1, factoryOf<T>()));
        return found.empty() ? nullptr : found.front();
    }
    template <class T>
    bool truncateAll() {
        return truncateAll(T::entity());
    }

    // Inserts `count` rows of the entity without making objects for them, for lists too long to hold: each
    // row starts with the entity's default values, in its attribute order, which `fill` may change. False
    // when the store refused a row; the next save then fails and rolls back.
    using RowFiller = std::function<void(std::size_t row, std::vector<AttributeValue>& values)>;
    bool insertRows(const EntityDescription& entity, std::size_t count, const RowFiller& fill);
    // Removes the object's row; the object is marked deleted and no longer changes the store.
    bool deleteObject(const std::shared_ptr<ManagedObject>& object);
    // Removes every row of the entity.
    bool truncateAll(const EntityDescription& entity);
    // Writes pending changes and commits them to the file; returns once they are durable. False when the
    // store refused them (they are then rolled back).
    bool saveAndWait();
    // Drops every change since the last save.
    void rollback();
    bool hasChanges() const;
    // Text of the last SQLite failure, for logging.
    std::string lastError() const;
    // Rows inserted, updated or deleted through this context so far, saved or not: lets a caller's tests
    // see how much store work an operation took.
    std::int64_t rowsChanged() const;

  private:
    friend class ManagedObject;
    struct Db;

    explicit ManagedObjectContext(std::filesystem::path file);

    template <class T>
    static Factory factoryOf() {
        return [] { return std::make_shared<T>(); };
    }
    template <class T>
    static std::vector<std::shared_ptr<T>> cast(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::shared_ptr<T>> result;
        result.reserve(objects.size());
        for (const auto& object : objects) {
            if (auto typed = std::dynamic_pointer_cast<T>(object)) {
                result.push_back(std::move(typed));
            }
        }
        return result;
    }

    void markChanged(const std::shared_ptr<ManagedObject>& object);
    // The following run with mutex_ held.
    bool ensureEntity(const EntityDescription& entity);
    bool beginIfNeeded();
    // The prepared insert of every attribute of the entity, kept by the connection; null when it cannot be
    // prepared.
    sqlite3_stmt* insertStatement(const EntityDescription& entity);
    bool flushChanged();
    bool fail(const std::string& what);

    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
    mutable std::recursive_mutex mutex_;
    bool inTransaction_ = false;
    std::set<std::string> ensuredEntities_;
    // Changed objects in the order they first changed; the set answers "already marked?" at once. A
    // deleted object may stay in the list: writing skips it.
    std::vector<std::shared_ptr<ManagedObject>> changed_;
    std::unordered_set<const ManagedObject*> changedSet_;
    std::string lastError_;
};
