/*
 * Maps entity objects to rows of an SQLite file, with inserts and deletes written at once and
 * attribute changes gathered until a flush. Opening checks the file and its schema first and
 * replaces a damaged store with a new one. The first write begins a transaction that saveAndWait
 * commits or rollback undoes; a failed write sets a flag in Db that turns the next save into a
 * rollback. The live map lets a repeated fetch or a rollback refresh the objects that callers
 * hold.
 */
#include "platform/coredata/ManagedObjectContext.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

std::string quoted(const std::string& identifier) {
    // Identifiers come only from validated entity definitions (letters, digits, underscore).
    return "\"" + identifier + "\"";
}

const char* sqlType(AttributeType type) {
    switch (type) {
        case AttributeType::String:
            return "TEXT";
        case AttributeType::Integer:
        case AttributeType::Boolean:
            return "INTEGER";
        case AttributeType::Double:
        case AttributeType::Date:
            return "REAL";
    }
    return "";
}

// One prepared statement, finalized at the end of its scope unless it is borrowed from Db. A
// failed prepare is kept in ok_, which callers test before they bind or step. Parameters count
// from 1 and result columns from 0, so attribute i is bound at i + 1, and also read at i + 1 where
// column 0 holds the key.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql) {
        ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK;
    }
    // A statement the connection keeps prepared: used, not finalized.
    explicit Statement(sqlite3_stmt* kept) : stmt_(kept), ok_(kept != nullptr), owned_(false) {}
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return stmt_; }

    bool bind(int index, const AttributeValue& value) {
        int rc = SQLITE_OK;
        if (auto text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the value may
            // be a temporary, like the result of coerce in insertRows, and be gone before the
            // statement runs.
            rc = sqlite3_bind_text(stmt_, index, text->data(), static_cast<int>(text->size()),
                                   SQLITE_TRANSIENT);
        } else if (auto integer = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(stmt_, index, *integer);
        } else if (auto number = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt_, index, *number);
        } else if (auto flag = std::get_if<bool>(&value)) {
            rc = sqlite3_bind_int(stmt_, index, *flag ? 1 : 0);
        } else {
            rc = sqlite3_bind_null(stmt_, index);
        }
        return rc == SQLITE_OK;
    }

    // Runs a statement that returns no rows.
    bool run() { return ok_ && sqlite3_step(stmt_) == SQLITE_DONE; }
    // Makes a statement that ran ready to be bound and run again.
    bool reset() { return sqlite3_reset(stmt_) == SQLITE_OK && sqlite3_clear_bindings(stmt_) == SQLITE_OK; }

    AttributeValue column(int index) const {
        switch (sqlite3_column_type(stmt_, index)) {
            case SQLITE_INTEGER:
                return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt_, index);
            case SQLITE_TEXT: {
                // The text is asked for before its length, because that call may convert the value
                // and sqlite3_column_bytes then gives the size of the converted form. With the
                // length, text holding a zero byte is read whole.
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
                return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
            }
            default:
                return std::monostate{};
        }
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
    bool owned_ = true;
};

}  // namespace

struct ManagedObjectContext::Db {
    sqlite3* handle = nullptr;
    // Live objects by (entity, key), so fetching a row twice gives the same object.
    std::map<std::pair<std::string, std::int64_t>, std::weak_ptr<ManagedObject>> live;
    // Objects inserted since the last save; a rollback detaches them.
    std::vector<std::weak_ptr<ManagedObject>> inserted;
    // Set by a write that failed and cleared by rollback. While it is set, saveAndWait does not
    // commit, so a transaction with a gap in it is not stored.
    bool failed = false;
    // Prepared inserts by their text, kept for the life of the connection: a list of many thousand new
    // objects is inserted with one statement.
    std::map<std::string, sqlite3_stmt*> inserts;

    ~Db() {
        for (auto& [sql, statement] : inserts) {
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(handle);
    }

    sqlite3_stmt* insertStatement(const std::string& sql) {
        // The lookup adds an empty entry for new text; it is taken out again if preparing fails,
        // so a later call tries anew.
        auto& statement = inserts[sql];
        if (!statement && sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            statement = nullptr;
            inserts.erase(sql);
            return nullptr;
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return statement;
    }

    bool exec(const std::string& sql) {
        return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

ManagedObjectContext::ManagedObjectContext(std::filesystem::path file)
    : file_(std::move(file)), db_(std::make_unique<Db>()) {}

ManagedObjectContext::~ManagedObjectContext() {
    // Like the platform's contexts, unsaved changes are discarded.
    if (inTransaction_) {
        db_->exec("ROLLBACK");
    }
}

namespace {

enum class StoreHealth { Healthy, Damaged, Unavailable };

// Reads the whole store once through SQLite's own consistency check. A file that is not a database, or
// whose pages or indexes do not hold together, is damaged; a store that cannot be read for other reasons
// (locked, I/O) is unavailable.
StoreHealth checkStore(sqlite3* db, std::string& reason) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    std::string first;
    bool anyRow = false;
    if (rc == SQLITE_OK) {
        // The steps go on to the end because an error met late must show in rc; only the first
        // row's text is kept, as it is enough to tell a good store from a damaged one.
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            if (!anyRow) {
                auto text = sqlite3_column_text(stmt.get(), 0);
                first = text ? reinterpret_cast<const char*>(text) : "";
                anyRow = true;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db);
        // Extended result codes carry detail above the low byte: SQLITE_CORRUPT_INDEX is 779, and
        // 779 & 0xFF is 11, SQLITE_CORRUPT. Without the mask such a code would be taken for an
        // unavailable store.
        int primary = rc & 0xFF;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? StoreHealth::Damaged
                                                                     : StoreHealth::Unavailable;
    }
    if (first != "ok") {
        reason = anyRow ? first : "no result from the check";
        return StoreHealth::Damaged;
    }
    return StoreHealth::Healthy;
}

// The first `columns` columns of every row a query gives, as text; none when it cannot run.
std::optional<std::vector<std::vector<std::string>>> queryRows(sqlite3* db, const std::string& sql,
                                                               int columns) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return std::nullopt;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        auto& row = out.emplace_back();
        for (int i = 0; i < columns; ++i) {
            auto text = sqlite3_column_text(stmt.get(), i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    // An error part way drops the rows read so far, so a schema is not judged by half of it.
    if (rc != SQLITE_DONE) {
        return std::nullopt;
    }
    return out;
}

// Why the store's schema is not one this class made (empty when it is). Our stores hold only tables keyed
// by an integer "Z_PK", with nullable columns and plain indexes; a table of another program under an
// entity's name (other key, NOT NULL or UNIQUE columns), a view or a trigger would make saves fail.
std::string foreignSchema(sqlite3* db) {
    // The names left out are SQLite's own, such as sqlite_sequence, which AUTOINCREMENT in
    // ensureEntity brings about. That table has no Z_PK, so without the filter our own stores
    // would be found foreign.
    auto objects =
        queryRows(db, "SELECT type, name FROM sqlite_master WHERE substr(name, 1, 7) <> 'sqlite_'", 2);
    if (!objects) {
        return "the schema cannot be read";
    }
    for (const auto& object : *objects) {
        const std::string& type = object[0];
        const std::string& name = object[1];
        if (type == "index") {
            continue;
        }
        if (type != "table") {
            return "it holds a " + type + " \"" + name + "\"";
        }
        // These names come from the file and not from an entity definition, so quoted() does not
        // suit them: a quote inside is doubled, and a"b becomes "a""b".
        std::string table = "\"";
        for (char c : name) {
            table += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        table += "\"";
        // table_info: cid, name, type, notnull, default, pk.
        auto columns = queryRows(db, "PRAGMA table_info(" + table + ")", 6);
        if (!columns || columns->empty()) {
            return "table \"" + name + "\" cannot be read";
        }
        bool keyed = false;
        for (const auto& column : *columns) {
            if (column[1] == "Z_PK") {
                keyed = column[5] == "1" && sqlite3_stricmp(column[2].c_str(), "INTEGER") == 0;
            } else if (column[3] == "1") {
                return "column \"" + name + "." + column[1] + "\" may not be empty";
            }
        }
        if (!keyed) {
            return "table \"" + name + "\" has no integer key \"Z_PK\"";
        }
        // index_list: seq, name, unique, origin, partial.
        auto indexes = queryRows(db, "PRAGMA index_list(" + table + ")", 3);
        if (!indexes) {
            return "table \"" + name + "\" cannot be read";
        }
        for (const auto& index : *indexes) {
            if (index[2] == "1") {
                return "table \"" + name + "\" has the unique index \"" + index[1] + "\"";
            }
        }
    }
    return {};
}

// Moves a damaged store and its journals aside under the first free "<name>.corrupt[-n]"; returns that
// path, or empty when the file could not be moved.
std::filesystem::path keepAside(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path aside;
    // For data.db the names tried are data.db.corrupt, data.db.corrupt-2, data.db.corrupt-3 and so
    // on, so a store kept earlier is not overwritten.
    for (int n = 1;; ++n) {
        aside = file;
        aside += n == 1 ? ".corrupt" : ".corrupt-" + std::to_string(n);
        if (!std::filesystem::exists(aside, ec)) {
            break;
        }
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        return {};
    }
    // SQLite finds a journal by the store's name: left behind, data.db-wal would be taken for part
    // of the new store. Moved along, it becomes data.db.corrupt-wal and still belongs to the kept
    // file.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        auto from = file;
        from += companion;
        auto to = aside;
        to += companion;
        if (std::filesystem::exists(from, ec)) {
            std::filesystem::rename(from, to, ec);
        }
    }
    return aside;
}

}  // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::open(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        std::fprintf(stderr, "CoreData: store %s cannot be opened: it is a folder, not a file\n",
                     file.c_str());
        return nullptr;
    }
    // The first pass may set a damaged file aside, and the second opens the new one. Nothing is
    // moved on the second pass, so a store found damaged again ends in null instead of another
    // round.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::shared_ptr<ManagedObjectContext> context(new ManagedObjectContext(file));
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
        if (sqlite3_open_v2(file.c_str(), &context->db_->handle, flags, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "CoreData: store %s cannot be opened: %s\n", file.c_str(),
                         context->db_->handle ? sqlite3_errmsg(context->db_->handle) : "out of memory");
            return nullptr;
        }
        // Lets a call wait up to five seconds for another connection's lock before it gives up
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(context->db_->handle, 5000);
        sqlite3_extended_result_codes(context->db_->handle, 1);
        std::string reason;
        auto health = checkStore(context->db_->handle, reason);
        if (health == StoreHealth::Healthy) {
            reason = foreignSchema(context->db_->handle);
            if (!reason.empty()) {
                reason = "foreign schema: " + reason;
                health = StoreHealth::Damaged;
            }
        }
        switch (health) {
            case StoreHealth::Healthy:
                return context->db_->exec("PRAGMA foreign_keys=OFF") ? context : nullptr;
            case StoreHealth::Unavailable:
                std::fprintf(stderr, "CoreData: store %s cannot be read: %s\n", file.c_str(), reason.c_str());
                return nullptr;
            case StoreHealth::Damaged:
                break;
        }
        // Opening a damaged or foreign store would look healthy while every fetch finds nothing and every
        // save fails; its data is kept for inspection and the application starts over with an empty store.
        context.reset();
        // The reset above has closed the connection by now; the file must not be renamed while
        // SQLite has it open.
        auto aside = attempt == 0 ? keepAside(file) : std::filesystem::path();
        if (aside.empty()) {
            std::fprintf(stderr, "CoreData: store %s is damaged (%s) and cannot be replaced\n", file.c_str(),
                         reason.c_str());
            return nullptr;
        }
        std::fprintf(stderr, "CoreData: store %s is damaged (%s); kept as %s, starting a new store\n",
                     file.c_str(), reason.c_str(), aside.c_str());
    }
    return nullptr;
}

// Adds SQLite's message for the most recent call on the connection, so it must run before other
// calls there replace that message. It always returns false, so callers can return its result. It
// does not set db_->failed; the writing methods do that themselves.
bool ManagedObjectContext::fail(const std::string& what) {
    lastError_ = what + ": " + sqlite3_errmsg(db_->handle);
    return false;
}

std::string ManagedObjectContext::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

// Brings the table into line with the definition once per entity and then remembers the name.
// Columns are only added: one already there keeps its type, and one the entity no longer declares
// stays. An added column is NULL in the existing rows, not the attribute's default.
bool ManagedObjectContext::ensureEntity(const EntityDescription& entity) {
    if (ensuredEntities_.count(entity.name())) {
        return true;
    }
    const std::string table = quoted(entity.name());
    // AUTOINCREMENT keeps SQLite from giving a deleted row's key to a later row, so a key a caller
    // still holds does not come to mean another object.
    std::string create =
        "CREATE TABLE IF NOT EXISTS " + table + " (\"Z_PK\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& attribute : entity.attributes()) {
        create += ", " + quoted(attribute.name) + " " + sqlType(attribute.type);
    }
    create += ")";
    if (!db_->exec(create)) {
        return fail("create " + entity.name());
    }
    // Attributes added to an entity after its table was made become new columns.
    std::set<std::string> columns;
    {
        Statement info(db_->handle, "PRAGMA table_info(" + table + ")");
        if (!info.ok()) {
            return fail("inspect " + entity.name());
        }
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
        }
    }
    for (const auto& attribute : entity.attributes()) {
        if (!columns.count(attribute.name) &&
            !db_->exec("ALTER TABLE " + table + " ADD COLUMN " + quoted(attribute.name) + " " +
                       sqlType(attribute.type))) {
            return fail("add column " + entity.name() + "." + attribute.name);
        }
        if (attribute.indexed &&
            !db_->exec("CREATE INDEX IF NOT EXISTS " + quoted(entity.name() + "_" + attribute.name) + " ON " +
                       table + " (" + quoted(attribute.name) + ")")) {
            return fail("index " + entity.name() + "." + attribute.name);
        }
    }
    // Entered last, so after a failure the next call goes through the steps again; those already
    // done are passed over by IF NOT EXISTS or the column check.
    ensuredEntities_.insert(entity.name());
    return true;
}

bool ManagedObjectContext::beginIfNeeded() {
    if (inTransaction_) {
        return true;
    }
    // IMMEDIATE takes the write lock now, so a conflict with another connection shows here, before
    // anything is written.
    if (!db_->exec("BEGIN IMMEDIATE")) {
        return fail("begin");
    }
    inTransaction_ = true;
    return true;
}

// Writes the row at once, inside the open transaction, which gives the object its key. Values set
// afterwards go through markChanged and reach the row as an update. On failure the caller still
// gets an object, but one with key 0 and no context, whose later changes stay in memory; the next
// saveAndWait then returns false.
std::shared_ptr<ManagedObject> ManagedObjectContext::insertObject(const EntityDescription& entity,
                                                                  const Factory& factory) {
    auto object = factory ? factory() : std::make_shared<ManagedObject>(entity);
    std::lock_guard lock(mutex_);
    // The transaction comes first so that a table made by ensureEntity belongs to it and is undone
    // with it.
    if (!beginIfNeeded() || !ensureEntity(entity)) {
        db_->failed = true;
        return object;
    }
    Statement insert(insertStatement(entity));
    bool ok = insert.ok();
    for (size_t i = 0; ok && i < object->values_.size(); ++i) {
        ok = insert.bind(static_cast<int>(i) + 1, object->values_[i]);
    }
    ok = ok && insert.run();
    // A kept statement is reset at once, so it holds nothing of the transaction between inserts.
    sqlite3_reset(insert.get());
    if (!ok) {
        fail("insert " + entity.name());
        db_->failed = true;
        return object;
    }
    object->objectID_ = sqlite3_last_insert_rowid(db_->handle);
    object->context_ = weak_from_this();
    db_->live[{entity.name(), object->objectID_}] = object;
    db_->inserted.push_back(object);
    return object;
}

sqlite3_stmt* ManagedObjectContext::insertStatement(const EntityDescription& entity) {
    std::string sql;
    // SQL allows no empty column list, so an entity without attributes needs a form of its own.
    // Attributes a and b of E give INSERT INTO "E" ("a", "b") VALUES (?, ?), with the marks in
    // attribute order, as the binding loops expect.
    if (entity.attributes().empty()) {
        sql = "INSERT INTO " + quoted(entity.name()) + " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const auto& attribute : entity.attributes()) {
            names += (names.empty() ? "" : ", ") + quoted(attribute.name);
            marks += marks.empty() ? "?" : ", ?";
        }
        sql = "INSERT INTO " + quoted(entity.name()) + " (" + names + ") VALUES (" + marks + ")";
    }
    return db_->insertStatement(sql);
}

// Inserts rows without making objects for them. The filler gets a row's defaults in attribute
// order and overwrites what it needs; it must leave the number of values as it is, or the row
// counts as failed. The first failure ends the loop, and the rows already written are undone by
// the rollback at the next save.
bool ManagedObjectContext::insertRows(const EntityDescription& entity, std::size_t count,
                                      const RowFiller& fill) {
    std::lock_guard lock(mutex_);
    if (!beginIfNeeded() || !ensureEntity(entity)) {
        db_->failed = true;
        return false;
    }
    Statement insert(insertStatement(entity));
    const auto& attributes = entity.attributes();
    std::vector<AttributeValue> values;
    for (std::size_t row = 0; row < count; ++row) {
        values.clear();
        for (const auto& attribute : attributes) {
            values.push_back(attribute.defaultValue);
        }
        if (fill) {
            fill(row, values);
        }
        bool ok = insert.ok() && values.size() == attributes.size();
        for (size_t i = 0; ok && i < attributes.size(); ++i) {
            ok = insert.bind(static_cast<int>(i) + 1,
                             EntityDescription::coerce(attributes[i].type, values[i]));
        }
        ok = ok && insert.run();
        sqlite3_reset(insert.get());
        if (!ok) {
            fail("insert " + entity.name());
            db_->failed = true;
            return false;
        }
    }
    return true;
}

// ManagedObject::setValue calls this. An object with key 0 has no row to update. The set of raw
// pointers keeps an object from being listed twice, and the shared pointers in changed_ keep the
// listed objects alive until they are written.
void ManagedObjectContext::markChanged(const std::shared_ptr<ManagedObject>& object) {
    std::lock_guard lock(mutex_);
    if (object->objectID_ == 0 || object->deleted_) {
        return;
    }
    if (changedSet_.insert(object.get()).second) {
        changed_.push_back(object);
    }
}

// Writes the gathered changes as updates within the transaction, without committing; the caller
// holds mutex_. A row that fails does not stop the others, but it sets db_->failed, so the save as
// a whole is undone. The list is emptied once the rows have been tried.
bool ManagedObjectContext::flushChanged() {
    if (changed_.empty()) {
        return true;
    }
    if (!beginIfNeeded()) {
        db_->failed = true;
        return false;
    }
    // One prepared UPDATE per entity for the whole flush, bound afresh for each row.
    std::map<std::string, std::unique_ptr<Statement>> updates;
    bool ok = true;
    for (const auto& object : changed_) {
        const auto& entity = object->entity();
        // deleteObject takes an object out of the set but leaves it in the list, so it is passed
        // over here. Without attributes there would be nothing to assign and the SQL would not be
        // valid.
        if (object->deleted_ || entity.attributes().empty()) {
            continue;
        }
        auto& update = updates[entity.name()];
        if (!update) {
            std::string assignments;
            for (const auto& attribute : entity.attributes()) {
                assignments += (assignments.empty() ? "" : ", ") + quoted(attribute.name) + " = ?";
            }
            update = std::make_unique<Statement>(db_->handle, "UPDATE " + quoted(entity.name()) + " SET " +
                                                                  assignments + " WHERE \"Z_PK\" = ?");
        }
        bool written = update->ok() && update->reset();
        size_t i = 0;
        for (; written && i < object->values_.size(); ++i) {
            written = update->bind(static_cast<int>(i) + 1, object->values_[i]);
        }
        // The index has stopped just past the last attribute: with three of them the values took
        // parameters 1 to 3 and the key is number 4.
        written = written && update->bind(static_cast<int>(i) + 1, object->objectID_) && update->run();
        if (!written) {
            fail("update " + entity.name());
            ok = false;
        }
    }
    changed_.clear();
    changedSet_.clear();
    if (!ok) {
        db_->failed = true;
    }
    return ok;
}

// Builds one SELECT, binds at most one value and turns the rows into objects. Names are put into
// the text from the entity, not from the predicate or the sort, and the searched value goes in as
// a parameter. An error gives an empty or shortened list with the reason in lastError(); a limit
// of 0 means no limit. The factory runs while mutex_ is held.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::fetch(
    const EntityDescription& entity, const std::optional<Predicate>& predicate,
    const std::optional<SortDescriptor>& sort, std::size_t limit, const Factory& factory) {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ManagedObject>> result;
    if (!ensureEntity(entity)) {
        return result;
    }
    // Pending changes must be in the rows first: the query has to match on them, and the loop
    // below overwrites the values of live objects with what it reads.
    flushChanged();

    std::string sql = "SELECT \"Z_PK\"";
    for (const auto& attribute : entity.attributes()) {
        sql += ", " + quoted(attribute.name);
    }
    sql += " FROM " + quoted(entity.name());
    bool bindValue = false;
    if (predicate) {
        int index = entity.indexOf(predicate->attribute());
        if (index < 0) {
            lastError_ = "no attribute " + entity.name() + "." + predicate->attribute();
            return result;
        }
        const auto& attribute = entity.attributes()[index];
        const std::string column = quoted(attribute.name);
        switch (predicate->kind()) {
            case Predicate::Kind::Equals:
                // In SQL a comparison with NULL is not true even for NULL, so a search for the
                // missing value needs IS NULL and binds nothing.
                if (std::holds_alternative<std::monostate>(predicate->value())) {
                    sql += " WHERE " + column + " IS NULL";
                } else {
                    sql += " WHERE " + column + " = ?";
                    bindValue = true;
                }
                break;
            case Predicate::Kind::Contains:
                // instr() matches the text literally: '%' and '_' are plain characters here.
                sql += " WHERE instr(" + column + ", ?) > 0";
                bindValue = true;
                break;
            case Predicate::Kind::IsFalse:
                // A row whose value is missing is not matched, as NULL = 0 is not true.
                sql += " WHERE " + column + " = 0";
                break;
        }
    }
    sql += " ORDER BY ";
    if (sort) {
        int index = entity.indexOf(sort->attribute);
        if (index < 0) {
            lastError_ = "no attribute " + entity.name() + "." + sort->attribute;
            return result;
        }
        sql += quoted(entity.attributes()[index].name) + (sort->ascending ? " ASC, " : " DESC, ");
    }
    // The key settles ties, so rows equal in the sort attribute, or all rows when there is no
    // sort, come in the order of their keys.
    sql += "\"Z_PK\"";
    if (limit > 0) {
        sql += " LIMIT " + std::to_string(limit);
    }

    Statement select(db_->handle, sql);
    if (!select.ok()) {
        fail("fetch " + entity.name());
        return result;
    }
    if (bindValue) {
        const auto& attribute = entity.attributes()[entity.indexOf(predicate->attribute())];
        AttributeValue value = predicate->value();
        if (predicate->kind() == Predicate::Kind::Equals) {
            // Fits the value to the column's kind: true against an Integer attribute is bound as
            // 1. A value with no such form, like text for a number, is bound as given, since the
            // missing value would be bound as NULL and match nothing.
            auto converted = EntityDescription::coerce(attribute.type, value);
            if (!std::holds_alternative<std::monostate>(converted)) {
                value = std::move(converted);
            }
        }
        select.bind(1, value);
    }

    auto makeObject = [&] { return factory ? factory() : std::make_shared<ManagedObject>(entity); };
    // One object is made ahead to learn which class the factory gives, and the first row that
    // needs a new object takes it. The type information outlives the object, so it can still be
    // compared after that.
    auto spare = makeObject();
    const ManagedObject& sample = *spare;
    const std::type_info& wanted = typeid(sample);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        std::int64_t key = sqlite3_column_int64(select.get(), 0);
        std::shared_ptr<ManagedObject> object;
        auto& slot = db_->live[{entity.name(), key}];
        auto existing = slot.lock();
        const ManagedObject* existingObject = existing.get();
        // An object already held is reused only if it is of the wanted class, so the results have
        // the class the factory makes. Otherwise a new object takes the row's place in the live
        // map.
        if (existingObject && typeid(*existingObject) == wanted) {
            object = std::move(existing);
        } else {
            object = spare ? std::move(spare) : makeObject();
            spare.reset();
            object->objectID_ = key;
            object->context_ = weak_from_this();
            slot = object;
        }
        for (size_t i = 0; i < entity.attributes().size(); ++i) {
            // Written straight into values_ because setValue would mark the object as changed
            // merely for being read.
            object->values_[i] = EntityDescription::coerce(entity.attributes()[i].type,
                                                           select.column(static_cast<int>(i) + 1));
        }
        result.push_back(std::move(object));
    }
    if (rc != SQLITE_DONE) {
        fail("fetch " + entity.name());
    }
    return result;
}

bool ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    std::lock_guard lock(mutex_);
    // The last test refuses an object of another context, whose key could by chance be that of a
    // different row here.
    if (!object || object->deleted_ || object->objectID_ == 0 || object->context_.lock().get() != this) {
        return false;
    }
    if (!beginIfNeeded()) {
        db_->failed = true;
        return false;
    }
    Statement remove(db_->handle, "DELETE FROM " + quoted(object->entity().name()) + " WHERE \"Z_PK\" = ?");
    if (!remove.ok() || !remove.bind(1, object->objectID_) || !remove.run()) {
        db_->failed = true;
        return fail("delete " + object->entity().name());
    }
    object->deleted_ = true;
    changedSet_.erase(object.get());
    db_->live.erase({object->entity().name(), object->objectID_});
    return true;
}

bool ManagedObjectContext::truncateAll(const EntityDescription& entity) {
    std::lock_guard lock(mutex_);
    if (!beginIfNeeded() || !ensureEntity(entity)) {
        db_->failed = true;
        return false;
    }
    if (!db_->exec("DELETE FROM " + quoted(entity.name()))) {
        db_->failed = true;
        return fail("truncate " + entity.name());
    }
    // The DELETE names no single rows, so the live map is searched for the entity; objects still
    // held are marked deleted, and their later changes are no longer reported.
    for (auto it = db_->live.begin(); it != db_->live.end();) {
        if (it->first.first == entity.name()) {
            if (auto object = it->second.lock()) {
                object->deleted_ = true;
            }
            it = db_->live.erase(it);
        } else {
            ++it;
        }
    }
    changed_.erase(std::remove_if(changed_.begin(), changed_.end(),
                                  [this](const auto& o) {
                                      if (o->deleted_) {
                                          changedSet_.erase(o.get());
                                      }
                                      return o->deleted_;
                                  }),
                   changed_.end());
    return true;
}

// Stores the work since the last save as a whole or not at all. An insert or delete that failed
// earlier also makes this return false, even when the flush goes well. With no transaction open
// there is nothing to store, which counts as success.
bool ManagedObjectContext::saveAndWait() {
    std::lock_guard lock(mutex_);
    flushChanged();
    if (db_->failed) {
        // rollback locks mutex_ again while this method holds it, so the mutex has to be one its
        // owner may lock twice.
        rollback();
        return false;
    }
    if (!inTransaction_) {
        return true;
    }
    if (!db_->exec("COMMIT")) {
        // The message is taken before rollback, whose own statements would replace it.
        fail("commit");
        rollback();
        return false;
    }
    inTransaction_ = false;
    // These rows are stored now, so a later rollback reads their objects back instead of detaching
    // them.
    db_->inserted.clear();
    return true;
}

void ManagedObjectContext::rollback() {
    std::lock_guard lock(mutex_);
    if (inTransaction_) {
        db_->exec("ROLLBACK");
        inTransaction_ = false;
    }
    for (const auto& weak : db_->inserted) {
        if (auto object = weak.lock()) {
            // Key 0 marks the object as having no row; the loop over the live map below relies on
            // it to drop the entry without a query.
            object->objectID_ = 0;
            object->context_.reset();
        }
    }
    db_->inserted.clear();
    changed_.clear();
    changedSet_.clear();
    // Tables and columns made in the transaction are gone again, so an entity must be checked anew
    // before its next use.
    ensuredEntities_.clear();
    db_->failed = false;
    // An object whose row a save stored stays in the context with the row's values again, so callers that
    // hold it go on changing and saving it; one whose row cannot be read back leaves the context.
    std::map<std::string, std::unique_ptr<Statement>> selects;
    auto reload = [&](ManagedObject& object) {
        const auto& entity = object.entity();
        auto& select = selects[entity.name()];
        if (!select) {
            std::string columns;
            for (const auto& attribute : entity.attributes()) {
                columns += ", " + quoted(attribute.name);
            }
            select =
                std::make_unique<Statement>(db_->handle, "SELECT \"Z_PK\"" + columns + " FROM " +
                                                             quoted(entity.name()) + " WHERE \"Z_PK\" = ?");
        }
        if (!select->ok() || !select->reset() || !select->bind(1, object.objectID_) ||
            sqlite3_step(select->get()) != SQLITE_ROW) {
            return false;
        }
        for (size_t i = 0; i < entity.attributes().size(); ++i) {
            object.values_[i] = EntityDescription::coerce(entity.attributes()[i].type,
                                                          select->column(static_cast<int>(i) + 1));
        }
        return true;
    };
    for (auto it = db_->live.begin(); it != db_->live.end();) {
        auto object = it->second.lock();
        if (object && object->objectID_ != 0 && !object->deleted_ && reload(*object)) {
            ++it;
            continue;
        }
        if (object) {
            object->context_.reset();
        }
        it = db_->live.erase(it);
    }
}

std::int64_t ManagedObjectContext::rowsChanged() const {
    std::lock_guard lock(mutex_);
    // Counts from the opening of the connection. A fetch can raise the number, as it flushes
    // pending changes.
    return sqlite3_total_changes64(db_->handle);
}

bool ManagedObjectContext::hasChanges() const {
    std::lock_guard lock(mutex_);
    // Both tests are needed: a change not yet flushed may have opened no transaction, and once a
    // fetch has flushed it the list is empty while the transaction is still open.
    return inTransaction_ || !changed_.empty();
}
