/*
 * Checks, against a real Core Data store file, that the resolution levels used for an album gather
 * in one row per album id and are read back highest first. Saves and queries go through the
 * default context, then the sqlite3 command line tool reads the table, so the values are checked
 * both through the store's own queries and as plain columns on disk.
 */
#include "Scenes/Player/Views/QVUsedResolutionStore.h"

#include <gtest/gtest.h>

#include "App/API/QVMapper.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

class UsedResolutions : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("CoreDataDB.sqlite")); }
    void TearDown() override { CoreDataStack::cleanUp(); }
    ManagedObjectContext& context() { return *CoreDataStack::defaultContext(); }

    // The record the player screen makes each time the player reports playing.
    static QVUsedResolution record(const std::string& aid, std::optional<QVResolution> current) {
        auto made = QVMapper<QVUsedResolution>::fromObject(nlohmann::json::object());
        made->aid = aid;
        // Without a current level the field stays as the mapper left it for an empty object; the
        // a2 row below shows 0 in its curResolution column.
        if (current) {
            made->curResolution = static_cast<std::int64_t>(*current);
        }
        return *made;
    }

    // As a member it is constructed before SetUp opens the store and destroyed after TearDown has
    // closed it.
    testing_support::TempHome home_;
};

}  // namespace

TEST_F(UsedResolutions, AlbumRowGrowsByLevelAndKeepsItsFirstLevel) {
    using R = QVResolution;
    QVUsedResolutionStore::saveUsedLevels(record("a1", R::Normal), {R::Low, R::Normal, R::High}, context());
    EXPECT_EQ(QVUsedResolutionStore::usedLevelsForAid("a1", context()),
              (std::vector<R>{R::High, R::Normal, R::Low}));
    // Passes Super alone, yet the three levels saved before must still be read back: a save adds
    // levels and takes none away.
    QVUsedResolutionStore::saveUsedLevels(record("a1", R::Super), {R::Super}, context());
    EXPECT_EQ(QVUsedResolutionStore::usedLevelsForAid("a1", context()),
              (std::vector<R>{R::Super, R::High, R::Normal, R::Low}));
    QVUsedResolutionStore::saveUsedLevels(record("a2", std::nullopt), {R::Real}, context());
    EXPECT_TRUE(QVUsedResolutionStore::usedLevelsForAid("never", context()).empty());
    EXPECT_TRUE(QVUsedResolutionStore::isItemExsit("a2", context()));
    EXPECT_FALSE(QVUsedResolutionStore::isItemExsit("never", context()));
    EXPECT_EQ(QVUsedResolutionStore::findItem(std::nullopt, context()), nullptr);

    // The rows are in the store file, as another reader sees them.
    std::string sqlite = testing_support::findTool("sqlite3");
    if (sqlite.empty()) {
        SKIP_FOR_MISSING_TOOL() << "sqlite3 is not installed";
    }
    std::string rows;
    auto file = CoreDataStack::storeFile("CoreDataDB.sqlite");
    ASSERT_EQ(
        testing_support::runCommand(sqlite + " '" + file.string() +
                                        "' 'SELECT aid, curResolution, levelLow, levelNormal, levelHigh, "
                                        "levelSuper, levelReal FROM UsedResolutionItem ORDER BY aid'",
                                    &rows),
        0);
    // The values follow the SELECT order. a1 still has the 2 of its first save although the second
    // one named Super as current, and its level flags are set except levelReal; a2 has only
    // levelReal set.
    EXPECT_EQ(rows, "a1|2|1|1|1|1|0\na2|0|0|0|0|0|1\n");
}
