/*
 * Checks the object context against a real SQLite store in a temporary home. The fixture opens the
 * store through the shared stack, the tests create, change, delete or insert rows through its
 * default context, and a save followed by a reopen makes the next fetch read from disk instead of
 * from live objects. Leaving out the save shows what a context holds only in memory or in an open
 * transaction. The later tests put damaged, foreign or unusable files where the store belongs, and
 * so close the stack first and open it again under the same name.
 */
#include "platform/coredata/ManagedObjectContext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "platform/coredata/CoreDataStack.h"
#include "tests/support/TestSupport.h"

namespace {

// Built once on first use and shared by the typed class and the tests that insert rows directly.
// Count and done carry defaults and the other attributes none, which the tests of unset values
// rely on. The attribute order is also an SQL keyword, so its column works only while the
// statements quote their names.
const EntityDescription& noteEntity() {
    static const EntityDescription entity("Note", {{"title", AttributeType::String, {}, true},
                                                   {"count", AttributeType::Integer, std::int64_t{0}},
                                                   {"score", AttributeType::Double},
                                                   {"done", AttributeType::Boolean, false},
                                                   {"when", AttributeType::Date},
                                                   {"order", AttributeType::String}});
    return entity;
}

// A typed entity class, as the application's entities are written.
class Note : public ManagedObject {
  public:
    Note() : ManagedObject(entity()) {}
    static const EntityDescription& entity() { return noteEntity(); }
    // A missing title and an empty one look alike here, so a test that must tell them apart asks
    // stringValue instead.
    std::string title() const { return stringValue("title").value_or(""); }
    void setTitle(const std::string& title) { setValue("title", title); }
};

class ManagedObjectContextTest : public ::testing::Test {
  protected:
    // The temporary home is a member, so it exists before this runs and is destroyed only after
    // TearDown has closed the store inside it.
    void SetUp() override { ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite")); }
    void TearDown() override { CoreDataStack::cleanUp(); }

    // Asked of the stack at every use, since a reopen replaces the default context and a pointer
    // kept from before would still mean the old one.
    std::shared_ptr<ManagedObjectContext> context() { return CoreDataStack::defaultContext(); }

    // Closes and opens the store without saving, so whatever was not saved beforehand is gone
    // afterwards. Objects fetched earlier belong to the old context and must be fetched again.
    void reopen() {
        CoreDataStack::cleanUp();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite"));
    }

    // Gives the titles in the order the fetch returns them, with no sorting of its own; an empty
    // optional selects every note. Expected lists therefore check the order as well as the
    // selection.
    std::vector<std::string> titles(const std::optional<Predicate>& predicate) {
        std::vector<std::string> out;
        for (const auto& note : context()->findAll<Note>(predicate)) {
            out.push_back(note->title());
        }
        return out;
    }

    testing_support::TempHome home_;
};

TEST_F(ManagedObjectContextTest, SavedObjectsSurviveReopeningWithTheirValues) {
    auto note = context()->create<Note>();
    note->setTitle("first");
    note->setValue("count", std::int64_t{42});
    // This value and the date below are exact in binary (halves and quarters), so they can be
    // compared with plain equality after the round trip.
    note->setValue("score", 2.5);
    note->setValue("done", true);
    note->setValue("when", 1500000000.25);
    note->setValue("order", "3");
    ASSERT_TRUE(context()->saveAndWait());

    reopen();
    auto all = context()->findAll<Note>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->title(), "first");
    EXPECT_EQ(all[0]->integerValue("count"), 42);
    EXPECT_EQ(all[0]->doubleValue("score"), 2.5);
    EXPECT_EQ(all[0]->boolValue("done"), true);
    EXPECT_EQ(all[0]->doubleValue("when"), 1500000000.25);
    EXPECT_EQ(all[0]->stringValue("order"), "3");
}

TEST_F(ManagedObjectContextTest, UnsavedChangesAreSeenByFetchesButLostWithoutSave) {
    auto note = context()->create<Note>();
    note->setTitle("pending");
    // The fetch must see the new note although nothing has been saved, so pending changes have to
    // count when the predicate is applied.
    EXPECT_EQ(titles(Predicate::equals("title", "pending")), std::vector<std::string>{"pending"});
    EXPECT_TRUE(context()->hasChanges());

    reopen();
    EXPECT_TRUE(context()->findAll<Note>().empty());
}

TEST_F(ManagedObjectContextTest, NewObjectsStartWithDefaultsAndUnsetValuesAreMissing) {
    auto note = context()->create<Note>();
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    auto stored = context()->findAll<Note>().at(0);
    EXPECT_EQ(stored->integerValue("count"), 0);
    EXPECT_EQ(stored->boolValue("done"), false);
    EXPECT_EQ(stored->stringValue("title"), std::nullopt);
    EXPECT_EQ(stored->doubleValue("when"), std::nullopt);
    // The empty alternative asks for a row whose title is missing. Getting the same pointer as the
    // earlier fetch shows that one context hands out one object per row.
    EXPECT_EQ(context()->findFirstByAttribute<Note>("title", std::monostate{}), stored);
}

TEST_F(ManagedObjectContextTest, PredicatesSelectRows) {
    for (const char* title : {"alpha", "beta", "gamma"}) {
        auto note = context()->create<Note>();
        note->setTitle(title);
        note->setValue("done", std::string(title) == "beta");
        // The lengths give alpha 5, beta 4 and gamma 5, so a search for 5 finds two rows and a
        // search for 4 finds one.
        note->setValue("count", static_cast<std::int64_t>(std::string(title).size()));
    }
    ASSERT_TRUE(context()->saveAndWait());

    struct Case {
        const char* name;
        Predicate predicate;
        std::vector<std::string> expected;
    };
    // The text "4" has to match the integer 4, so the value is converted to the attribute's kind
    // before comparing. An attribute the entity lacks selects no rows, rather than all of them or
    // an error.
    const Case cases[] = {
        {"equals text", Predicate::equals("title", "beta"), {"beta"}},
        {"equals integer", Predicate::equals("count", std::int64_t{5}), {"alpha", "gamma"}},
        {"equals integer given as text", Predicate::equals("count", "4"), {"beta"}},
        {"contains", Predicate::contains("title", "mm"), {"gamma"}},
        {"contains is case-sensitive", Predicate::contains("title", "MM"), {}},
        {"is false", Predicate::isFalse("done"), {"alpha", "gamma"}},
        {"unknown attribute finds nothing", Predicate::equals("no_such", "beta"), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titles(c.predicate), c.expected) << c.name;
    }
}

TEST_F(ManagedObjectContextTest, ContainsTakesSqlWildcardsAndQuotesLiterally) {
    for (const char* title :
         {"100% sure", "100 sure", "a_b", "axb", "it's", "its", "x'); DROP TABLE Note; --"}) {
        context()->create<Note>()->setTitle(title);
    }
    ASSERT_TRUE(context()->saveAndWait());

    // Taken as a wildcard, the percent sign would also let "100 sure" match, as it contains a 0
    // followed by anything.
    EXPECT_EQ(titles(Predicate::contains("title", "0%")), std::vector<std::string>{"100% sure"});
    // As a wildcard the underscore stands for any one character and would match all seven titles.
    EXPECT_EQ(titles(Predicate::contains("title", "_")), std::vector<std::string>{"a_b"});
    EXPECT_EQ(titles(Predicate::contains("title", "'")),
              (std::vector<std::string>{"it's", "x'); DROP TABLE Note; --"}));
    // The title that looks like a statement must be found as plain text, and the count of seven
    // after it shows that the table is still there with its rows.
    EXPECT_EQ(titles(Predicate::equals("title", "x'); DROP TABLE Note; --")).size(), 1u);
    EXPECT_EQ(context()->findAll<Note>().size(), 7u);
}

TEST_F(ManagedObjectContextTest, SortAndIdentity) {
    for (const char* title : {"b", "c", "a"}) {
        context()->create<Note>()->setTitle(title);
    }
    ASSERT_TRUE(context()->saveAndWait());
    EXPECT_EQ(titles(std::nullopt), (std::vector<std::string>{"b", "c", "a"}));  // store order
    // False asks for descending order, which gives c, b, a, while the unsorted fetch above follows
    // the order of creation.
    auto sorted = context()->findAll<Note>(std::nullopt, SortDescriptor{"title", false});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->title(), "c");
    EXPECT_EQ(sorted[2]->title(), "a");
    // Compares pointers, not titles: a lookup by attribute returns the object that the sorted
    // fetch already handed out.
    EXPECT_EQ(context()->findFirstByAttribute<Note>("title", "a"), sorted[2]);
}

TEST_F(ManagedObjectContextTest, DeleteAndTruncate) {
    auto keep = context()->create<Note>();
    keep->setTitle("keep");
    auto drop = context()->create<Note>();
    drop->setTitle("drop");
    ASSERT_TRUE(context()->saveAndWait());

    EXPECT_TRUE(context()->deleteObject(drop));
    EXPECT_TRUE(drop->isDeleted());
    // Deleting the same object again reports failure, as it is already marked deleted before any
    // save has taken place.
    EXPECT_FALSE(context()->deleteObject(drop));
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    EXPECT_EQ(titles(std::nullopt), std::vector<std::string>{"keep"});

    // Runs in the context made by the reopen, where the remaining row was last read by a fetch,
    // and needs its own save to reach the file.
    EXPECT_TRUE(context()->truncateAll<Note>());
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    EXPECT_TRUE(context()->findAll<Note>().empty());
}

TEST_F(ManagedObjectContextTest, ChangesToFetchedObjectsAreSaved) {
    context()->create<Note>()->setTitle("old");
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    // The test keeps no pointer to the object once this statement ends, so the new title is saved
    // only if the context itself holds on to changed objects.
    context()->findFirstByAttribute<Note>("title", "old")->setTitle("new");
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    EXPECT_EQ(titles(std::nullopt), std::vector<std::string>{"new"});
}

// Many changed rows, each marked more than once and some deleted after their change: every row is written
// once with its last values and the deleted ones stay gone. Marking a change costs the same however many
// are marked, so this many rows save in moments.
TEST_F(ManagedObjectContextTest, ManyChangedRowsAreWrittenOnceWithTheirLastValues) {
    constexpr int kRows = 20000;
    for (int i = 0; i < kRows; ++i) {
        context()->create<Note>()->setTitle("row " + std::to_string(i));
    }
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    // Every count is still the default 0 here, so this sort fixes no useful order. The loop does
    // not depend on one, because it gives each row a matching count and title of its own.
    auto rows = context()->findAll<Note>(std::nullopt, SortDescriptor{"count", true});
    ASSERT_EQ(rows.size(), std::size_t{kRows});
    for (int i = 0; i < kRows; ++i) {
        rows[i]->setValue("count", std::int64_t{i});
        rows[i]->setTitle("changed " + std::to_string(i));
        // Rows 0, 10, 20 and so on are deleted after both of their changes, which is 2000 of the
        // 20000 and leaves 18000. The save must not write a deleted row back because it was also
        // marked as changed.
        if (i % 10 == 0) {
            EXPECT_TRUE(context()->deleteObject(rows[i]));
        }
    }
    ASSERT_TRUE(context()->saveAndWait());
    EXPECT_FALSE(context()->hasChanges());
    reopen();
    auto saved = context()->findAll<Note>(std::nullopt, SortDescriptor{"count", true});
    ASSERT_EQ(saved.size(), std::size_t{kRows - kRows / 10});
    for (const auto& note : saved) {
        // A missing count becomes -1, which passes the remainder check but then fails the title
        // check, since no row was titled "changed -1".
        auto count = note->integerValue("count").value_or(-1);
        EXPECT_NE(count % 10, 0);
        EXPECT_EQ(note->title(), "changed " + std::to_string(count));
    }
}

// Rows inserted without objects: the defaults stand where the filler leaves them, values take their
// attribute's kind, a save keeps them and a rollback drops them; each row is one change of the store.
TEST_F(ManagedObjectContextTest, RowsInsertedWithoutObjects) {
    const auto& entity = noteEntity();
    // The filler receives a row's values as a vector in attribute order, so it addresses them by
    // the entity's index and not by name.
    const auto titleAt = static_cast<std::size_t>(entity.indexOf("title"));
    const auto countAt = static_cast<std::size_t>(entity.indexOf("count"));
    // Only the difference from this reading is checked, so work the store did before the insert
    // does not matter.
    const auto changedBefore = context()->rowsChanged();
    ASSERT_TRUE(context()->insertRows(entity, 3, [&](std::size_t row, std::vector<AttributeValue>& values) {
        values[titleAt] = "row " + std::to_string(row);
        if (row == 1) {
            // A fraction put into an integer attribute is cut and not rounded: 7.9 is stored as 7,
            // as checked after the reopen.
            values[countAt] = 7.9;
        }
    }));
    EXPECT_EQ(context()->rowsChanged() - changedBefore, 3);
    EXPECT_EQ(titles(std::nullopt), (std::vector<std::string>{"row 0", "row 1", "row 2"}));
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    auto rows = context()->findAll<Note>();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->integerValue("count"), 0);
    EXPECT_EQ(rows[0]->boolValue("done"), false);
    EXPECT_EQ(rows[1]->integerValue("count"), 7);
    EXPECT_EQ(rows[2]->doubleValue("score"), std::nullopt);

    // With an empty filler the rows consist of defaults alone. They show up in the fetch at once,
    // making 3 + 2 = 5, and the rollback brings the count back to the 3 saved ones.
    ASSERT_TRUE(context()->insertRows(entity, 2, {}));
    EXPECT_EQ(context()->findAll<Note>().size(), 5u);
    context()->rollback();
    EXPECT_EQ(context()->findAll<Note>().size(), 3u);
}

TEST_F(ManagedObjectContextTest, RollbackDropsUnsavedWork) {
    context()->create<Note>()->setTitle("saved");
    ASSERT_TRUE(context()->saveAndWait());
    auto extra = context()->create<Note>();
    extra->setTitle("unsaved");
    context()->rollback();
    // An object that was created but not saved loses its row in the rollback, and its ID goes back
    // to 0 although the test still holds the pointer.
    EXPECT_EQ(extra->objectID(), 0);
    EXPECT_EQ(titles(std::nullopt), std::vector<std::string>{"saved"});
    EXPECT_FALSE(context()->hasChanges());
}

// A rollback takes back only what came after the last save: an object that save stored stays in the
// context with its stored values, and what it is changed to next is saved.
TEST_F(ManagedObjectContextTest, AnObjectSavedBeforeARollbackGoesOnBeingSaved) {
    auto saved = context()->create<Note>();
    saved->setTitle("saved");
    ASSERT_TRUE(context()->saveAndWait());
    saved->setTitle("dropped");
    context()->create<Note>()->setTitle("unsaved");
    context()->rollback();
    // The object held since before the save shows the stored title again, so the rollback also
    // resets live objects and not just the database.
    EXPECT_EQ(saved->title(), "saved");
    EXPECT_EQ(context()->findFirstByAttribute<Note>("title", "saved"), saved);
    saved->setTitle("changed after the rollback");
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    EXPECT_EQ(titles(std::nullopt), std::vector<std::string>{"changed after the rollback"});
}

TEST_F(ManagedObjectContextTest, StoreLivesInDocumentsAndOnlyPlainNamesAreAccepted) {
    EXPECT_EQ(context()->storeFile(), home_.path() / "Documents" / "CoreDataDB.sqlite");
    // A name with a path in it could place the store outside Documents, so it is refused, as is an
    // empty name.
    EXPECT_FALSE(CoreDataStack::setupWithStoreNamed("../escape.sqlite"));
    EXPECT_FALSE(CoreDataStack::setupWithStoreNamed(""));
}

// A damaged store file must not open as an empty-looking store that silently refuses every save: it is
// kept aside, byte for byte, and the application works on a new store.
TEST_F(ManagedObjectContextTest, DamagedStoreIsKeptAsideAndANewOneStarted) {
    // A real store of several pages to damage.
    for (int i = 0; i < 400; ++i) {
        context()->create<Note>()->setTitle("note " + std::to_string(i) + std::string(200, 'x'));
    }
    ASSERT_TRUE(context()->saveAndWait());
    // The store has to be closed before its file is read, so that the bytes copied as the healthy
    // version are complete.
    CoreDataStack::cleanUp();
    const auto file = CoreDataStack::storeFile("CoreDataDB.sqlite");
    const std::string healthy = testing_support::readFile(file);
    // 400 titles of a little over 200 bytes come to some 80 KB, well above the 32768 bytes asked
    // for here, so the cuts and the scrambling below do hit stored rows.
    ASSERT_GT(healthy.size(), 8u * 4096u);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string scrambled = healthy;
    // Starts after the first 4096 bytes, so the SQLite header stays intact and the damage shows
    // only when later pages are checked. XOR with a nonzero value changes every byte it touches.
    for (std::size_t i = 4096; i < scrambled.size(); i += 7) {
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    }
    const Case cases[] = {
        {"garbage", std::string(20000, 'g')},
        {"first_page_only", healthy.substr(0, 4096)},
        {"truncated", healthy.substr(0, healthy.size() / 2 + 100)},
        {"scrambled_pages", scrambled},
    };
    for (const auto& c : cases) {
        // Clears the file kept by the case before, because a name already taken would send this
        // one to a numbered name instead.
        std::filesystem::remove(file.string() + ".corrupt");
        testing_support::writeFile(file, c.bytes);
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite")) << c.name;
        EXPECT_EQ(testing_support::readFile(file.string() + ".corrupt"), c.bytes) << c.name;
        EXPECT_TRUE(titles(std::nullopt).empty()) << c.name;
        context()->create<Note>()->setTitle("after");
        EXPECT_TRUE(context()->saveAndWait()) << c.name << ": " << context()->lastError();
        reopen();
        EXPECT_EQ(titles(std::nullopt), std::vector<std::string>{"after"}) << c.name;
        // Closes the store before the next case writes over its file.
        CoreDataStack::cleanUp();
    }

    // A second damaged file does not overwrite the first one kept.
    testing_support::writeFile(file, "second");
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite"));
    // The last case of the loop left its file under the plain name, so this one gets the suffix -2
    // and both are kept.
    EXPECT_EQ(testing_support::readFile(file.string() + ".corrupt-2"), "second");
    EXPECT_FALSE(testing_support::readFile(file.string() + ".corrupt").empty());

    // A healthy store opens as it is.
    testing_support::writeFile(file, healthy);
    reopen();
    EXPECT_EQ(titles(std::nullopt).size(), 400u);
}

// A sound SQLite file that another program laid out under an entity's name would take no save of ours: it
// is kept aside like a damaged one and the application works on a new store.
TEST_F(ManagedObjectContextTest, StoreWithAForeignSchemaIsKeptAsideAndANewOneStarted) {
    CoreDataStack::cleanUp();
    const auto file = CoreDataStack::storeFile("CoreDataDB.sqlite");
    const std::string aside = file.string() + ".corrupt";
    struct Case {
        const char* name;
        const char* schema;
    };
    // Each layout would refuse an ordinary insert in its own way: no Z_PK key, an owner column
    // that must be filled and has no default, a title that may not repeat, and a view, which takes
    // no inserts without a trigger.
    const Case cases[] = {
        {"other_key", "CREATE TABLE Note (id TEXT PRIMARY KEY, title TEXT)"},
        {"required_column", "CREATE TABLE Note (Z_PK INTEGER PRIMARY KEY, title TEXT, owner TEXT NOT NULL)"},
        {"unique_column", "CREATE TABLE Note (Z_PK INTEGER PRIMARY KEY, title TEXT UNIQUE)"},
        {"view", "CREATE TABLE Base (Z_PK INTEGER PRIMARY KEY); CREATE VIEW Note AS SELECT * FROM Base"},
    };
    for (const auto& c : cases) {
        // The store of the case before already has a Note table, on which CREATE TABLE would fail,
        // so each case starts with no file.
        std::filesystem::remove(file);
        std::filesystem::remove(aside);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.schema, nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
        sqlite3_close(db);

        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(aside)) << c.name;
        // The same title twice on purpose: a unique column left in place would refuse the second
        // one.
        for (const char* title : {"a", "a"}) {
            context()->create<Note>()->setTitle(title);
        }
        EXPECT_TRUE(context()->saveAndWait()) << c.name << ": " << context()->lastError();
        reopen();
        EXPECT_EQ(titles(std::nullopt).size(), 2u) << c.name;
        CoreDataStack::cleanUp();
    }

    // Our own store, with its indexes and the sequence table, is not foreign.
    std::filesystem::remove(file);
    std::filesystem::remove(aside);
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite"));
    context()->create<Note>()->setTitle("kept");
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    EXPECT_EQ(titles(std::nullopt), std::vector<std::string>{"kept"});
    EXPECT_FALSE(std::filesystem::exists(aside));
}

TEST_F(ManagedObjectContextTest, AStorePathThatIsAFolderSaysWhyItCannotOpen) {
    CoreDataStack::cleanUp();
    const auto file = CoreDataStack::storeFile("CoreDataDB.sqlite");
    std::filesystem::remove(file);
    // The folder is given content, so that the check below can tell whether opening the store
    // emptied or replaced it.
    std::filesystem::create_directories(file / "inside");
    testing::internal::CaptureStderr();
    bool opened = CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(CoreDataStack::defaultContext());
    EXPECT_NE(said.find("is a folder"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_directory(file / "inside")) << "the folder is left as it was";
    std::filesystem::remove_all(file);
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite"));
}

TEST_F(ManagedObjectContextTest, AttributesAddedLaterBecomeColumns) {
    // Two descriptions of one entity name stand for an application before and after an attribute
    // was added.
    static const EntityDescription older("Grown", {{"a", AttributeType::String}});
    static const EntityDescription newer("Grown",
                                         {{"a", AttributeType::String}, {"b", AttributeType::Integer}});
    auto first = context()->insertObject(older);
    first->setValue("a", "x");
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    // The table on disk has only column a at this point, so b must be added before this row can be
    // saved.
    auto second = context()->insertObject(newer);
    second->setValue("b", std::int64_t{7});
    ASSERT_TRUE(context()->saveAndWait());
    reopen();
    auto rows = context()->fetch(newer, Predicate::equals("b", std::int64_t{7}));
    ASSERT_EQ(rows.size(), 1u);
    // The row written under the older description is still there beside the new one, so the table
    // was extended and not started afresh.
    EXPECT_EQ(context()->fetch(newer).size(), 2u);
}

}  // namespace
