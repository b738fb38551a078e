// The shell's smaller rules: size and speed texts, the engine start text, deep-link parameters, the local
// file server, the network rule for downloads and logout.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/API/Models/DownloadItem.h"
#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVSettings.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Favorite/QVFavoriteController.h"
#include "engine/front/entrance/StartupParams.h"
#include "engine/front/json/Value.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "tests/App/ShellTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// Sizes change to G only above 1024M: 1073741824 bytes are exactly 1024 x 1048576 and still read
// 1024.0M, while 1610612736 read 1.5G. Speeds change from K to M above 1024K in the same way, take
// two decimals in M and never reach G here, so the same 1610612736 give 1536.00M/s. All the byte
// counts are exact as floats, so no rounding of the input decides a case.
TEST(GlobalSingletonTextTest, SizesAndSpeeds) {
    struct Case {
        float bytes;
        const char* size;
        const char* speed;
    };
    for (const auto& c :
         {Case{1073741824.0f, "1024.0M", "1024.00M/s"}, Case{1610612736.0f, "1.5G", "1536.00M/s"},
          Case{0.0f, "0.0M", "0.0K/s"}, Case{1048576.0f, "1.0M", "1024.0K/s"},
          Case{2097152.0f, "2.0M", "2.00M/s"}, Case{512.0f, "0.0M", "0.5K/s"}}) {
        EXPECT_EQ(GlobalSingleton::presentSizeString(c.bytes), c.size) << c.bytes;
        EXPECT_EQ(GlobalSingleton::presentSpeedString(c.bytes), c.speed) << c.bytes;
    }
}

// The settings naming the engine's services, with the start key each one fills.
constexpr std::pair<const char*, const char*> kEngineServiceSettings[] = {
    {GlobalSingleton::kEngineTimeHostSetting, "logic.auth.timeHost"},
    {GlobalSingleton::kEngineGslbHostSetting, "core.protocol.gslbHost"},
    {GlobalSingleton::kEngineSelectorHostSetting, "core.protocol.selectorHost"}};

// Clears the service settings for one test and puts back what the test environment set.
class EngineServiceSettingsCleared {
  public:
    EngineServiceSettingsCleared() {
        for (const auto& [setting, key] : kEngineServiceSettings) {
            // The old value is read before it is cleared, and values are kept in table order
            // because the destructor pairs them with the settings by index.
            kept_.push_back(QVSettings::value(setting));
            QVSettings::set(setting, std::nullopt);
        }
    }
    ~EngineServiceSettingsCleared() {
        for (size_t i = 0; i < kept_.size(); ++i) {
            QVSettings::set(kEngineServiceSettings[i].first, kept_[i]);
        }
    }

  private:
    // An empty optional stands for a setting that was not set, and putting it back leaves the
    // setting unset again.
    std::vector<std::optional<std::string>> kept_;
};

TEST(GlobalSingletonEngineTest, StartTextNamesTheDocumentsFolderAndItsLog) {
    // The test environment points these settings at local services, and a set one would add its
    // own parameter to the text compared here. The guard needs a name: an unnamed temporary would
    // put the settings back at the end of this statement.
    EngineServiceSettingsCleared cleared;
    EXPECT_EQ(
        GlobalSingleton::engineStartParams("/A/Documents"),
        "port=6990&app_id=732&auto_active=0&data_dir=/A/Documents&log_type=4&log_file=/A/Documents/vrn.log");
}

TEST(GlobalSingletonEngineTest, TheEngineKnowsTheApplicationByItsAppId) {
    EngineServiceSettingsCleared cleared;
    // The app id isn't among the settings the guard looks after, so it is kept and restored by
    // hand.
    std::optional<std::string> kept = QVSettings::value(GlobalSingleton::kEngineAppIdSetting);
    struct Case {
        std::optional<std::string> setting;
        const char* appId;
    };
    // Unset and empty both give 732. The value a&b=1 holds the two characters that divide the
    // start text, so it arrives whole only if it is escaped when the text is built and decoded
    // when the engine reads it.
    for (const auto& c :
         {Case{std::nullopt, "732"}, Case{"", "732"}, Case{"905", "905"}, Case{"a&b=1", "a&b=1"}}) {
        QVSettings::set(GlobalSingleton::kEngineAppIdSetting, c.setting);
        json::Value params;
        std::string local;
        // The config path doesn't exist, so what the checks find in params comes from the start
        // text and not from a file.
        core::entrance::loadStartupParams(GlobalSingleton::engineStartParams("/A/Documents"),
                                          "/nonexistent/vrn.config", params, local);
        EXPECT_EQ(params["core.envoriment.externalAppId"].asString(), c.appId)
            << c.setting.value_or("(unset)");
        // The folder follows the app id in the start text, so an id that broke out of its place
        // would show here too.
        EXPECT_EQ(params["core.data.directory"].asString(), "/A/Documents");
    }
    QVSettings::set(GlobalSingleton::kEngineAppIdSetting, kept);
}

TEST(GlobalSingletonEngineTest, FolderNamesWithSeparatorsReachTheEngineUnchanged) {
    // Each folder holds something the start text could mistake: & and = as separators, % as the
    // start of an escape, + as a space, and bytes outside ASCII.
    for (std::string folder : {"/home/a&b/Documents", "/x/port=1/Documents", "/x/100%/Documents",
                               "/x/a+b c/Documents", "/x/数据/Documents"}) {
        json::Value params;
        std::string local;
        core::entrance::loadStartupParams(GlobalSingleton::engineStartParams(folder),
                                          "/nonexistent/vrn.config", params, local);
        EXPECT_EQ(params["core.data.directory"].asString(), folder);
        EXPECT_EQ(params["log.file"].asString(), folder + "/vrn.log");
        // The folder named port=1 would change this number if it were read as a parameter.
        EXPECT_EQ(params["core.entrance.hlsServer.port"].asInt(), 6990) << folder;
    }
}

TEST(GlobalSingletonEngineTest, ServicesOfTheSettingsReachTheEngine) {
    EngineServiceSettingsCleared cleared;
    struct Case {
        std::optional<std::string> setting;
        const char* host;  // none: the engine keeps its default
    };
    for (const auto& [setting, key] : kEngineServiceSettings) {
        // One setting is tried at a time with the others cleared. A filled one must reach its own
        // key unchanged, colon included; an empty or unset one must add no key at all, which
        // leaves the engine's default in force.
        for (const auto& c :
             {Case{"127.0.0.1:8080", "127.0.0.1:8080"}, Case{"time.example:80", "time.example:80"},
              Case{"", nullptr}, Case{std::nullopt, nullptr}}) {
            QVSettings::set(setting, c.setting);
            json::Value params;
            std::string local;
            core::entrance::loadStartupParams(GlobalSingleton::engineStartParams("/A/Documents"),
                                              "/nonexistent/vrn.config", params, local);
            for (const auto& [otherSetting, otherKey] : kEngineServiceSettings) {
                // Compares addresses and not text, which is right here because both pointers come
                // from the same table.
                if (otherKey == key && c.host) {
                    EXPECT_EQ(params[key].asString(), c.host) << key;
                } else {
                    EXPECT_FALSE(params.isMember(otherKey))
                        << setting << " " << c.setting.value_or("(unset)");
                }
            }
            EXPECT_EQ(params["core.data.directory"].asString(), "/A/Documents");
        }
        // The next round expects this setting's key to be absent, so it has to be unset whichever
        // case ran last.
        QVSettings::set(setting, std::nullopt);
    }
}

TEST(AppDelegateLinkTest, ParametersAreFoundWithoutRegardToCaseAndDecoded) {
    struct Case {
        const char* name;
        const char* address;
        const char* value;
    };
    // Names match in any case but only as a whole, so gid=7 isn't taken for id. Both + and %20
    // become spaces, and %E4%B8%AD becomes one UTF-8 character. A second = is dropped, an address
    // without ? is read from its start, and a broken escape such as %zz stays as written. A
    // missing name and a name without = both give an empty text.
    for (const auto& c :
         {Case{"type", "tovik://x?TYPE=4&id=42", "4"}, Case{"id", "tovik://x?TYPE=4&id=42", "42"},
          Case{"id", "tovik://x?type=1&id=a+b%20c", "a b c"}, Case{"cid", "tovik://x?type=1", ""},
          Case{"id", "tovik://x?gid=7&id=8", "8"}, Case{"id", "tovik://x?id=%E4%B8%AD", "中"},
          Case{"id", "tovik://x?type=4&id==9", "9"}, Case{"id", "id=3&type=4", "3"},
          Case{"id", "tovik://x?type=4&id=%zz", "%zz"}, Case{"type", "tovik://x?id=1&type", ""}}) {
        EXPECT_EQ(AppDelegate::resolutionWithParameter(c.name, c.address), c.value) << c.address;
    }
}

TEST(AppDelegateLinkTest, TheFragmentAndControlCharactersStayOutOfValues) {
    struct Case {
        const char* name;
        const char* address;
        const char* value;
    };
    // The fragment is cut off before decoding: #top and a cid behind # don't count, yet %23 inside
    // a value still turns into a # that belongs to it. A value that decodes to a control
    // character, such as %00 or %0A, is dropped as a whole and not shortened, so 4%002 gives
    // neither 4 nor 42.
    for (const auto& c :
         {Case{"id", "tovik://x?type=4&id=42#top", "42"}, Case{"cid", "tovik://x?type=1&id=5#cid=9", ""},
          Case{"id", "tovik://x?type=4&id=a%23b#c", "a#b"}, Case{"id", "tovik://x?type=4&id=4%002", ""},
          Case{"id", "tovik://x?type=4&id=a%0Ab", ""}}) {
        EXPECT_EQ(AppDelegate::resolutionWithParameter(c.name, c.address), c.value) << c.address;
    }
}

TEST(AppDelegateLinkTest, AVeryLongValueIsReadInOnePass) {
    std::string id(50000, '7');
    EXPECT_EQ(AppDelegate::resolutionWithParameter("id", "tovik://x?type=4&id=" + id + "&cid=2"), id);
    // The name behind the long value has to be found as well, so the search must step over all
    // 50000 digits.
    EXPECT_EQ(AppDelegate::resolutionWithParameter("cid", "tovik://x?type=4&id=" + id + "&cid=2"), "2");
}

// One HTTP/1.1 exchange on an open socket; the reply's head and body as text.
std::string exchange(int socket, const std::string& path) {
    // Keep-alive asks the server to leave the connection open, which lets the same socket carry a
    // second exchange.
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program. A partial send gives an empty reply, which fails the caller's search
    // for 200 OK.
    if (send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        return {};
    }
    std::string reply;
    char buffer[4096];
    while (true) {
        auto head = reply.find("\r\n\r\n");
        if (head != std::string::npos) {
            auto length = reply.find("Content-Length: ");
            // On an open connection the end of the reply is known only from its length. The number
            // starts 16 characters into the header, and the body 4 after the start of the blank
            // line. For the 8-byte playlist the reply is complete at head + 12; another recv after
            // that would wait for bytes that don't come.
            if (length != std::string::npos &&
                reply.size() >= head + 4 + std::stoul(reply.substr(length + 16))) {
                return reply;
            }
        }
        ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        // Zero means the server closed the connection and a negative result means an error; both
        // hand back what has arrived so far.
        if (got <= 0) {
            return reply;
        }
        reply.append(buffer, static_cast<std::size_t>(got));
    }
}

TEST(GlobalSingletonFileServerTest, ServesTheDownloadFolderOnLoopbackAndKeepsRunningConnections) {
    auto folder = shell_test::home() / "served-downloads";
    // The path below the download folder is also the path of the request, /a1/movie_local.m3u8.
    testing_support::writeFile(folder / "a1" / "movie_local.m3u8", "#EXTM3U\n");
    auto singleton = GlobalSingleton::shared();
    auto savedFolder = singleton->downloadFolderPath;
    singleton->downloadFolderPath = folder.string();
    // Port 0 lets the system choose a free one. The start writes the chosen port back, so it has
    // to be read after startHTTPServer and not before.
    singleton->httpServerPort = 0;
    ASSERT_TRUE(GlobalSingleton::startHTTPServer());
    auto port = singleton->httpServerPort;
    ASSERT_NE(port, 0);
    EXPECT_EQ(GlobalSingleton::getHTTPServerBaseUrl(), "http://127.0.0.1:" + std::to_string(port));

    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto first = exchange(client, "/a1/movie_local.m3u8");
    EXPECT_NE(first.find("200 OK"), std::string::npos);
    EXPECT_NE(first.find("application/x-mpegURL"), std::string::npos);

    // Callers ask again before every local address they hand out; a player reading meanwhile keeps its line.
    ASSERT_TRUE(GlobalSingleton::startHTTPServer());
    // A second start must leave the running server alone. A restart could move it to another port
    // and would cut the open socket, so the next exchange uses that same connection.
    EXPECT_EQ(singleton->httpServerPort, port);
    auto second = exchange(client, "/a1/movie_local.m3u8");
    EXPECT_NE(second.find("200 OK"), std::string::npos);
    close(client);

    // The singleton is shared with the other tests, so the server is stopped first and then the
    // folder and the default port are put back for the next start.
    GlobalSingleton::stopHTTPServer();
    singleton->downloadFolderPath = savedFolder;
    singleton->httpServerPort = GlobalSingleton::kDefaultHTTPServerPort;
}

class ShellStoreTest : public ::testing::Test {
  protected:
    // Each test opens the store anew; if that fails, the assertion keeps the test body from
    // running.
    void SetUp() override { ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName)); }
    void TearDown() override {
        // The network status belongs to the whole process, so a test that stopped while on
        // cellular must not leave the next one there.
        Reachability::setNetworkStatus(ReachableViaWiFi);
        CoreDataStack::cleanUp();
    }
};

TEST_F(ShellStoreTest, CellularPausesRunningDownloadsAndWiFiResumesThem) {
    auto context = CoreDataStack::defaultContext();
    // Removes records left by earlier tests; the checks below count on exactly two and on their
    // order.
    context->truncateAll<DownloadItem>();
    auto running = context->create<DownloadItem>();
    running->setStatus(static_cast<std::int64_t>(QVDownloadItemStatus::Downloading));
    auto finished = context->create<DownloadItem>();
    finished->setStatus(static_cast<std::int64_t>(QVDownloadItemStatus::Finished));
    ASSERT_TRUE(context->saveAndWait());
    // Wi-Fi has to be in force before the manager is set up, so that the later change to cellular
    // is what pauses the download.
    Reachability::setNetworkStatus(ReachableViaWiFi);
    GlobalSingleton::setupDownloadMgr();
    auto& items = QVDownloadController::shared().allItems;
    ASSERT_EQ(items.size(), 2u);

    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        GlobalSingleton::kDownloadStateChange, {}, [&](const Notification&) { ++posts; });
    Reachability::setNetworkStatus(ReachableViaWWAN);
    // The rule takes effect through the run loop, so the test turns it until the notification has
    // come. Only then are the items read.
    ASSERT_TRUE(shell_test::runUntil([&] { return posts == 1; }));
    EXPECT_EQ(GlobalSingleton::shared()->networkStatusValue(), ReachableViaWWAN);
    EXPECT_EQ(items[0]->status, QVDownloadItemStatus::Paused);
    // The flag marks a pause made by the network rule. It is set here and cleared again once Wi-Fi
    // has resumed the item.
    EXPECT_TRUE(items[0]->autoPauseFlag);
    EXPECT_EQ(items[1]->status, QVDownloadItemStatus::Finished);
    // The pause must reach the stored record too, not only the item in memory.
    EXPECT_EQ(context->findAll<DownloadItem>()[0]->status(),
              static_cast<std::int64_t>(QVDownloadItemStatus::Paused));

    Reachability::setNetworkStatus(ReachableViaWiFi);
    ASSERT_TRUE(shell_test::runUntil([&] { return posts == 2; }));
    // Only the end of the pause is required, whatever state the resumed item is in by now.
    EXPECT_NE(items[0]->status, QVDownloadItemStatus::Paused);
    EXPECT_FALSE(items[0]->autoPauseFlag);
    // The block counts into a local variable, so it must not outlive this test.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ShellStoreTest, LogoutKeepsHistoryTheServerHasNotReceivedAndEmptiesTheFavourites) {
    auto context = CoreDataStack::defaultContext();
    context->truncateAll<HistoryItem>();
    QVHistoryItem uploaded;
    uploaded.id = "uploaded";
    QVHistoryItem pending;
    pending.id = "pending";
    auto first = context->create<HistoryItem>();
    first->setHistory(uploaded);
    // The flag marks this record as received by the server. The second record is left without it
    // and is therefore the one that has to survive the logout.
    first->setSyncFlag(1);
    auto second = context->create<HistoryItem>();
    second->setHistory(pending);
    ASSERT_TRUE(context->saveAndWait());

    // One entry is enough to tell an emptied list from one that was empty before.
    QVFavoriteController::shared()->items.push_back(QVFavorItem());
    auto delegate = std::make_shared<AppDelegate>();
    delegate->logoutHandler();
    EXPECT_TRUE(QVFavoriteController::shared()->items.empty());

    auto left = context->findAll<HistoryItem>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->history()->id, "pending");
}

// A store that could not be opened keeps no history, but the leaving user's favourites still go.
TEST_F(ShellStoreTest, LogoutWithoutAStoreStillEmptiesTheFavourites) {
    CoreDataStack::cleanUp();
    // Makes sure the logout below really meets the case of having no context.
    ASSERT_FALSE(CoreDataStack::defaultContext());
    QVFavoriteController::shared()->items.push_back(QVFavorItem());
    auto delegate = std::make_shared<AppDelegate>();
    delegate->logoutHandler();
    EXPECT_TRUE(QVFavoriteController::shared()->items.empty());
}

}  // namespace

namespace {

TEST(GlobalSingletonStateTest, NetworkStatusChangesAreObservableAndTheUserRecordComesAndGoes) {
    auto singleton = GlobalSingleton::shared();
    // The integer itself is never read; the object only serves as the observer's identity.
    auto observer = std::make_shared<int>(0);
    std::vector<long> seen;
    auto token = singleton->addObserver(
        observer, "networkStatusValue", NSKeyValueObservingOptionNew,
        [&](const KeyValueChange& change) { seen.push_back(std::any_cast<long>(change.newValue)); });
    singleton->setNetworkStatusValue(ReachableViaWWAN);
    singleton->setNetworkStatusValue(ReachableViaWiFi);
    // Removed while the list it writes to still exists. The list must then hold one entry for each
    // change, in order.
    singleton->removeObserver(token);
    EXPECT_EQ(seen, (std::vector<long>{ReachableViaWWAN, ReachableViaWiFi}));

    auto user = std::make_shared<QVUserinfoModel>();
    user->token = "t-1";
    user->userName = "小明";
    GlobalSingleton::setupUserinfo(user);
    ASSERT_TRUE(GlobalSingleton::userinfoModel());
    EXPECT_EQ(GlobalSingleton::userinfoModel()->userName, "小明");
    EXPECT_EQ(GlobalSingleton::isNewUser(), 0);
    // Passing null deletes the stored record, after which the user counts as new again.
    GlobalSingleton::setupUserinfo(nullptr);
    EXPECT_FALSE(GlobalSingleton::userinfoModel());
    EXPECT_EQ(GlobalSingleton::isNewUser(), 1);
    // Text that isn't valid JSON counts as no record: the reader gives null and doesn't fail. It
    // is removed afterwards so that later tests don't find it.
    UserDefaults::standardUserDefaults()->setString("{not json", GlobalSingleton::kUserinfoKey);
    EXPECT_FALSE(GlobalSingleton::userinfoModel());
    EXPECT_EQ(GlobalSingleton::isNewUser(), 1);
    UserDefaults::standardUserDefaults()->removeObjectForKey(GlobalSingleton::kUserinfoKey);
}

}  // namespace
