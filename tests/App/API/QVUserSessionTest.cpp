/*
 * Checks where the signed-in user's record and the outside account tokens are kept, by going
 * through QVUserSession and then reading the files behind SecureStore and UserDefaults directly.
 * What is stored must be readable again through the session and through TovikAPI, and must vanish
 * from both on clear. A record found in the user defaults has to move to the secure store on
 * migration.
 */
#include "App/API/QVUserSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecureStore.h"
#include "tests/support/TestSupport.h"

namespace {

// A file that cannot be opened reads as empty text. A check that a secret is absent therefore also
// passes when the file does not exist, while a check that it is present needs the real file.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary home is a member, so it exists before SetUp runs and until after TearDown. Both
// resets therefore happen while it is in place.
class QVUserSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { UserDefaults::resetStandardUserDefaults(); }
    void TearDown() override { UserDefaults::resetStandardUserDefaults(); }
    testing_support::TempHome home_;
};

TEST_F(QVUserSessionTest, TheRecordLivesInTheSecureStoreNotInTheUserDefaults) {
    // Mapping an empty object gives a model with the mapper's defaults, so only the fields set
    // below differ from them.
    QVUserinfoModel user = *QVMapper<QVUserinfoModel>::fromJSONString("{}");
    user.token = "secret-token";
    user.userName = "小明";
    user.userId = 7;
    ASSERT_TRUE(QVUserSession::store(user));

    auto defaults = UserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults->stringForKey("userinfo"));
    EXPECT_EQ(fileText(defaults->path()).find("secret-token"), std::string::npos);
    EXPECT_NE(fileText(SecureStore::standard()->path()).find("secret-token"), std::string::npos);

    auto read = QVUserSession::storedUser();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, user);
    // Pretty-printed, as every writer of the record stores it.
    EXPECT_NE(QVUserSession::storedText()->find('\n'), std::string::npos);
    EXPECT_EQ(TovikAPI::storedUserToken(), "secret-token");
}

TEST_F(QVUserSessionTest, ClearingEndsTheSessionAndDropsTheOutsideTokens) {
    ASSERT_TRUE(QVUserSession::storeText(R"({"token":"t"})"));
    QVUserSession::setSecret("weibo-token", QVUserSession::kSinaTokenKey);
    ASSERT_TRUE(QVUserSession::isLoggedIn());

    QVUserSession::clear();
    EXPECT_FALSE(QVUserSession::isLoggedIn());
    EXPECT_FALSE(QVUserSession::secret(QVUserSession::kSinaTokenKey));
    // Looks at the raw file as well, since a token could be unreachable through its key and still
    // be left on disk.
    EXPECT_EQ(fileText(SecureStore::standard()->path()).find("weibo-token"), std::string::npos);
    EXPECT_EQ(TovikAPI::storedUserToken(), "");
}

TEST_F(QVUserSessionTest, TextThatIsNotAJSONObjectReadsAsLoggedOut) {
    // Storing accepts any text; whether it counts as a session is decided on reading. An array and
    // a bare string are valid JSON but not objects, whereas "{}" counts as logged in even without
    // a token.
    for (const char* text : {"not json", "[1,2]", "\"text\""}) {
        ASSERT_TRUE(QVUserSession::storeText(text));
        EXPECT_FALSE(QVUserSession::isLoggedIn()) << text;
    }
    ASSERT_TRUE(QVUserSession::storeText("{}"));
    EXPECT_TRUE(QVUserSession::isLoggedIn());
}

TEST_F(QVUserSessionTest, APlainRecordOfAnOlderBuildMovesIntoTheSecureStore) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setString(R"({"token":"old","userNme":"u"})", "userinfo");
    defaults->setString("wb", "sinaToken");

    // Migration moves rather than copies: both plain entries must be gone afterwards, and their
    // values must be readable through the session.
    QVUserSession::migrateFromUserDefaults();
    EXPECT_FALSE(defaults->stringForKey("userinfo"));
    EXPECT_FALSE(defaults->stringForKey("sinaToken"));
    ASSERT_TRUE(QVUserSession::storedUser());
    EXPECT_EQ(QVUserSession::storedUser()->token, "old");
    EXPECT_EQ(QVUserSession::secret("sinaToken"), "wb");
}

}  // namespace
