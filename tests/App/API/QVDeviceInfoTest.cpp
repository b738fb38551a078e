/*
 * Checks the static helpers that turn a machine identifier, a screen size or a radio technology
 * into short text. Most calls pass their input in; the screen test also goes through the bounds of
 * the shared main screen.
 */
#include "App/API/QVDeviceInfo.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIScreen.h"

TEST(QVDeviceInfo, ModelNames) {
    EXPECT_EQ(QVDeviceInfo::modelNameForMachine("iPhone7,2"), "iPhone 6");
    EXPECT_EQ(QVDeviceInfo::modelNameForMachine("iPad5,1"), "iPad Air 2");
    EXPECT_EQ(QVDeviceInfo::modelNameForMachine("iPod5,1"), "iPod Touch 5");
    EXPECT_EQ(QVDeviceInfo::modelNameForMachine("x86_64"), "Simulator");
    // An identifier without a known name is handed back unchanged.
    EXPECT_EQ(QVDeviceInfo::modelNameForMachine("iPhone8,1"), "iPhone8,1");
    // Depends on the machine the test runs on, so only its presence is checked.
    EXPECT_FALSE(QVDeviceInfo::modelName().empty());
}

TEST(QVDeviceInfo, ScreenText) {
    EXPECT_EQ(QVDeviceInfo::statResolution(667, 375), "667_375");
    // Fractions are cut, not rounded: 375.9 gives 375.
    EXPECT_EQ(QVDeviceInfo::statResolution(375.9, 667.2), "375_667");
    // The main screen is shared by the whole process, so its bounds are put back at the end.
    auto saved = UIScreen::mainScreen().bounds();
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    // Height first, then width.
    EXPECT_EQ(QVDeviceInfo::statResolution(), "667_375");
    // A landscape interface reports its bounds turned: the shorter side comes first.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(QVDeviceInfo::statResolution(), "375_667");
    UIScreen::mainScreen().setBounds(saved);
}

TEST(QVDeviceInfo, MobileGeneration) {
    // No technology gives 2G, as does NRNSA below.
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology(std::nullopt), "2G");
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology("LTE"), "4G");
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology("CDMA1x"), "3G");
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology("NRNSA"), "2G");
    // The telephony framework's own constant names.
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology("CTRadioAccessTechnologyLTE"), "4G");
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology("CTRadioAccessTechnologyeHRPD"), "3G");
    EXPECT_EQ(QVDeviceInfo::mobileStatusForRadioTechnology("CTRadioAccessTechnologyEdge"), "2G");
}
