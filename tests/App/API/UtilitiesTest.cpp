/*
 * Exercises small helpers on their own: the user-name check, interface lookup, file and folder
 * sizes, disk space and the stored list of listened ids. The file and id tests first create a
 * temporary home, so their data stays apart from the user's. Several helpers answer a failure with
 * a plain value instead of an error, such as "error", 0 or -1, and the tests pin those values
 * down.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "App/API/DeviceManager.h"
#include "App/API/FileManagerUtils.h"
#include "App/API/QVWhetherReadModel.h"
#include "App/API/UtilOC.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

// The Chinese range includes U+9FA6 and ends before U+9FA7. "➋" passes only as the whole text, so
// "a➋" fails; full-width letters and broken UTF-8 fail too.
TEST(UtilOC, UserNameCheck) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (auto c : {Case{"", true}, Case{"abc_09", true}, Case{"中文名", true}, Case{"➋", true},
                   Case{"a➋", false}, Case{"\u9FA6", true}, Case{"\u9FA7", false}, Case{"a b", false},
                   Case{"a-b", false}, Case{"Ａ", false}, Case{"\xff", false}}) {
        EXPECT_EQ(UtilOC::isChineseCharacterAndLettersAndNumbersAndUnderScore(c.text), c.ok) << c.text;
    }
    EXPECT_TRUE(UtilOC::isSpecailChar("➒"));
    EXPECT_FALSE(UtilOC::isSpecailChar("➓"));
}

TEST(UtilOC, NoSuchInterfaceGivesError) {
    EXPECT_EQ(UtilOC::getIpAddress("no-such-if0"), "error");
}

TEST(FileManagerUtils, SizesAndExistence) {
    ts::TempHome home;
    auto root = home.path() / "dl";
    auto rootText = root.string();
    EXPECT_EQ(FileManagerUtils::folderSizeAtPath(rootText), 0u);
    FileManagerUtils::createFolderIfNotExist(rootText);
    // fileExist() is about plain files, so the folder just created doesn't count.
    EXPECT_FALSE(FileManagerUtils::fileExist(rootText));
    ts::writeFile(root / "a" / "seg.ts", std::string(100, 'x'));
    ts::writeFile(root / "b.m3u8", std::string(30, 'y'));
    EXPECT_TRUE(FileManagerUtils::fileExist((root / "b.m3u8").string()));
    EXPECT_EQ(FileManagerUtils::fileSizeAtPath((root / "b.m3u8").string()), 30u);
    // The subfolder's own entry is part of the total, and its size depends on the file system, so
    // it is measured: 100 + 30 + that entry.
    auto folderEntry = FileManagerUtils::fileSizeAtPath((root / "a").string());
    EXPECT_EQ(FileManagerUtils::folderSizeAtPath(rootText), 130u + folderEntry);

    // A plain file at the path survives both calls: creating a folder there doesn't replace it,
    // and removeFolder() leaves it alone.
    auto plain = (root / "b.m3u8").string();
    FileManagerUtils::createFolderIfNotExist(plain);
    EXPECT_TRUE(FileManagerUtils::fileExist(plain));
    FileManagerUtils::removeFolder(plain);
    EXPECT_TRUE(FileManagerUtils::fileExist(plain));
    FileManagerUtils::removeFolder(rootText);
    EXPECT_FALSE(std::filesystem::exists(root));
}

// Zero is a valid answer for free space on a full disk, so failure needs the separate value -1.
TEST(DeviceManager, SpaceOrMinusOne) {
    EXPECT_GT(DeviceManager::totalSpace(), 0);
    EXPECT_GE(DeviceManager::freeSpace(), 0);
    EXPECT_EQ(DeviceManager::freeSpaceAtPath("/no/such/folder"), -1);
    EXPECT_EQ(DeviceManager::totalSpaceAtPath("/no/such/folder"), -1);
}

TEST(QVWhetherReadModel, ListenedIdsAreKeptOnce) {
    ts::TempHome home;
    UserDefaults::resetStandardUserDefaults();
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("readKey");
    EXPECT_FALSE(QVWhetherReadModel::judgeWhetherRead(5));
    // Id 0 is ignored, and not even an empty list is stored for it.
    QVWhetherReadModel::addItem(0);
    EXPECT_TRUE(defaults->objectForKey("readKey").is_null());
    QVWhetherReadModel::addItem(5);
    QVWhetherReadModel::addItem(5);
    QVWhetherReadModel::addItem(9);
    EXPECT_TRUE(QVWhetherReadModel::judgeWhetherRead(5));
    EXPECT_TRUE(QVWhetherReadModel::judgeWhetherRead(9));
    EXPECT_FALSE(QVWhetherReadModel::judgeWhetherRead(7));
    EXPECT_EQ(defaults->integerArrayForKey("readKey")->size(), 2u);

    // A text under the key is no list of ids; adding 3 replaces it with a fresh list holding just
    // that id.
    defaults->setString("other", "readKey");
    QVWhetherReadModel::addItem(3);
    EXPECT_EQ(defaults->integerArrayForKey("readKey"), (std::vector<std::int64_t>{3}));
    UserDefaults::resetStandardUserDefaults();
}

}  // namespace
