/*
 * Drives the shared location manager against a simulated device position and a local server, and
 * reads back both the request it sends and the city it keeps. A test sets the permission and
 * position first, calls startGetloacation, then runs the main loop until the reply has set the
 * city. The manager and the simulated device settings are shared by the whole process, so the
 * fixture resets them around each test. The last test goes through the feed page instead and
 * follows the city into a later feed request.
 */
#include "App/API/QVLocationManager.h"

#include <gtest/gtest.h>

#include "Scenes/Feed/QVFallsViewController.h"
#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class DeviceLocation : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearOverrides();
        server().clearRequests();
        QVLocationManager::sharedInstance().setCity("");
        QVLocationManager::sharedInstance().location.reset();
    }
    void TearDown() override {
        // These settings are static and outlive the test. NoFixSendsNothing sets neither
        // permission nor position, so it relies on the device being left authorized and without a
        // position.
        CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
        CLLocationManager::setUserAnswer(kCLAuthorizationStatusAuthorizedWhenInUse);
        CLLocationManager::setDevicePosition(std::nullopt);
        QVLocationManager::sharedInstance().setCity("");
        QVLocationManager::sharedInstance().location.reset();
        server().clearOverrides();
    }
    DevServer& server() { return detail_test::server(); }
    std::vector<DevServer::LoggedRequest> sent() { return server().requestsFor("/tovik/location"); }
};

TEST_F(DeviceLocation, RefusedPermissionAsksForTheCityWithoutAPosition) {
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    CLLocationManager::setDevicePosition(CLLocation{30, 120});
    auto& manager = QVLocationManager::sharedInstance();
    manager.startGetloacation();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return manager.city() == "北京"; }));
    ASSERT_EQ(sent().size(), 1u);
    // The simulated device does have a position here, so the missing parameter comes from the
    // refusal and not from a lack of data.
    EXPECT_EQ(detail_test::decodeQuery(sent()[0].query).count("location"), 0u);
}

TEST_F(DeviceLocation, OneFixSendsItsPositionAndTheReplyGivesTheCity) {
    CLLocationManager::setDevicePosition(CLLocation{39.5, 116.25});
    auto& manager = QVLocationManager::sharedInstance();
    manager.startGetloacation();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return manager.city() == "北京"; }));
    ASSERT_EQ(sent().size(), 1u);
    // The two numbers travel as one parameter, joined by a comma in the order they were given to
    // CLLocation.
    EXPECT_EQ(detail_test::decodeQuery(sent()[0].query)["location"], "39.5,116.25");
    EXPECT_FALSE(manager.mLocationManager->isUpdating());

    // A reply that does not read keeps the city; a later one with a city replaces it.
    DevServer::Override broken;
    broken.body = "not json";
    server().setOverride("/tovik/location", broken);
    manager.requestCityInfo();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return sent().size() == 2; }));
    // The log shows that the request arrived, not that its reply was handled, so queued main-loop
    // work runs before the city is checked.
    detail_test::drainMainQueue();
    DevServer::Override other;
    other.body = R"({"status":"200","msg":"ok","city":"上海"})";
    server().setOverride("/tovik/location", other);
    EXPECT_EQ(manager.city(), "北京");
    manager.requestCityInfo();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return manager.city() == "上海"; }));
}

TEST_F(DeviceLocation, PermissionGrantedLaterStartsLocatingOnce) {
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusNotDetermined);
    CLLocationManager::setUserAnswer(kCLAuthorizationStatusAuthorizedAlways);
    CLLocationManager::setDevicePosition(CLLocation{1.25, 2});
    auto& manager = QVLocationManager::sharedInstance();
    manager.startGetloacation();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return manager.city() == "北京"; }));
    // Gives a second request, if the permission change had started one, a chance to reach the log
    // before the count is taken.
    detail_test::drainMainQueue();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(detail_test::decodeQuery(sent()[0].query)["location"], "1.25,2");
}

TEST_F(DeviceLocation, NoFixSendsNothing) {
    auto& manager = QVLocationManager::sharedInstance();
    manager.startGetloacation();
    // With no request to wait for, the end of updating is the signal that the attempt is over.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !manager.mLocationManager->isUpdating(); }));
    detail_test::drainMainQueue();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(manager.city(), "");
}

TEST_F(DeviceLocation, FeedPageStartsLocatingAndLaterRequestsCarryTheCity) {
    CLLocationManager::setDevicePosition(CLLocation{39.5, 116.25});
    auto page = std::make_shared<QVFallsViewController>();
    page->view();
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return QVLocationManager::sharedInstance().city() == "北京"; }));
    page->startReq(false);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        auto rec = server().requestsFor("/tovik/rec");
        // The newest request is the one examined, because the log may also hold feed requests sent
        // before the city was known.
        return !rec.empty() && detail_test::decodeQuery(rec.back().query)["city"] == "北京";
    }));
}

}  // namespace
