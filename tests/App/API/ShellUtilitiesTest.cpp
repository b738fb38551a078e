/*
 * Exercises small helpers that need no server: exception handling blocks, an identifier line for
 * logging, a file logger with its formatter, the microphone check and the XML reply handling of
 * BaseCommand. Several depend on process-wide objects such as the audio session, the notification
 * center and UMANUtil, so those tests set the state they need and put back or remove what could
 * disturb others. Order is checked by collecting steps in a vector, and results by comparing whole
 * texts.
 */
#include <gtest/gtest.h>

#include "App/API/BaseCommand.h"
#include "App/API/FileLogger.h"
#include "App/API/LogFormatter.h"
#include "App/API/MobTest.h"
#include "App/API/TryCatch.h"
#include "App/API/UIDevice+QV.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/vendor/UMeng.h"
#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

TEST(TryCatch, PlatformExceptionsAreHandledOthersPassAfterTheFinalBlock) {
    // Records which blocks ran and in which order. The text given to throwString serves as both
    // the name and the reason of the exception, hence "boom/boom".
    std::vector<std::string> steps;
    TryCatch::tryCatchFinally(
        [] { TryCatch::throwString("boom"); },
        [&](const Exception& e) { steps.push_back("catch " + e.name() + "/" + e.reason()); },
        [&] { steps.push_back("finally"); });
    EXPECT_EQ(steps, (std::vector<std::string>{"catch boom/boom", "finally"}));

    steps.clear();
    // std::out_of_range is not an Exception, so the catch block is skipped and the exception
    // passes through, but only after the final block has run.
    EXPECT_THROW(TryCatch::tryCatchFinally([] { throw std::out_of_range("x"); },
                                           [&](const Exception&) { steps.push_back("catch"); },
                                           [&] { steps.push_back("finally"); }),
                 std::out_of_range);
    EXPECT_EQ(steps, (std::vector<std::string>{"finally"}));

    // A catch block that raises again still has the final block run before the exception goes on.
    steps.clear();
    EXPECT_THROW(TryCatch::tryCatchFinally([] { TryCatch::throwString("first"); },
                                           [&](const Exception&) {
                                               steps.push_back("catch");
                                               TryCatch::throwString("second");
                                           },
                                           [&] { steps.push_back("finally"); }),
                 Exception);
    EXPECT_EQ(steps, (std::vector<std::string>{"catch", "finally"}));
}

TEST(MobTest, WritesTheIdentifierOnlyWhenTheSdkHasOne) {
    // A line needs both the SDK to be present and an identifier to exist. The test removes one
    // condition at a time, restoring the identifier before it turns the SDK off.
    UMANUtil::setPresent(true);
    UMANUtil::setOpenUDIDString("ABC-1");
    auto line = MobTest().test();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "友盟 == {\n  \"oid\": \"ABC-1\"\n}");
    UMANUtil::setOpenUDIDString(std::nullopt);
    EXPECT_FALSE(MobTest().test().has_value());
    UMANUtil::setPresent(false);
    UMANUtil::setOpenUDIDString("ABC-1");
    EXPECT_FALSE(MobTest().test().has_value());
    // The flag is static state, so it is turned on again for whatever runs next.
    UMANUtil::setPresent(true);
}

TEST(SecondLogger, FileLoggerKeepsErrorAndVerboseInTheFormattersLayout) {
    testing_support::TempHome home;
    auto path = (home.path() / "server.log").string();
    FileLogger logger(path);
    logger.logFormatter = std::make_shared<LogFormatter>();
    // Of the five levels only the first and the last reach the file, shown by the flags 1 and 16
    // in the expected text.
    for (int flag : {DDLogFlagError, DDLogFlagWarning, DDLogFlagInfo, DDLogFlagDebug, DDLogFlagVerbose}) {
        logger.logMessage(
            {flag, "/src/HTTPConnection.m", "replyToRequest", 42, "flag " + std::to_string(flag)});
    }
    EXPECT_EQ(testing_support::readFile(path),
              "HTTPConnection.m     replyToRequest    42 | flag 1\n"
              "HTTPConnection.m     replyToRequest    42 | flag 16\n");
    // Names are padded but never cut here. The 16 characters of HTTPConnection.m are followed by
    // five spaces, whereas this 24-character file name gets a single one. The directory part is
    // dropped in both cases.
    LogFormatter formatter;
    EXPECT_EQ(
        formatter.formatLogMessage({1, "a/VeryLongSourceFileName.m", "aVeryLongFunctionName", 12345, "m"}),
        "VeryLongSourceFileName.m aVeryLongFunctionName 12345 | m");
}

TEST(Microphone, GrantedOnlyWhenThePermissionIsGranted) {
    auto& session = AVAudioSession::sharedInstance();
    // The session is shared, so it is reset both before the cases and after them. The last checks
    // confirm that a reset takes the permission back to Undetermined and not to the Granted of the
    // final case.
    session.reset();
    struct Case {
        AVAudioSessionRecordPermission permission;
        bool granted;
    };
    for (const Case& c : {Case{AVAudioSessionRecordPermission::Undetermined, false},
                          Case{AVAudioSessionRecordPermission::Denied, false},
                          Case{AVAudioSessionRecordPermission::Granted, true}}) {
        session.setRecordPermission(c.permission);
        EXPECT_EQ(isMicrophoneGranted(), c.granted);
    }
    session.reset();
    EXPECT_FALSE(isMicrophoneGranted());
    EXPECT_EQ(session.recordPermission(), AVAudioSessionRecordPermission::Undetermined);
}

TEST(BaseCommandXML, ReadsTheReplyIntoADictionaryOrFails) {
    auto command = std::make_shared<BaseCommand>();
    command->completionNotificationName = "xmlCommandDone";
    int posts = 0;
    // Counts the completions. The handler refers to a local, so the observer has to be removed
    // before the test ends.
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        "xmlCommandDone", nullptr, [&](const Notification&) { ++posts; });
    command->buildDictionaryAndSendCompletionNotif("<reply code=\"7\"><item>a</item><item>b</item></reply>");
    EXPECT_EQ(command->status, 1);
    // Attributes become keys beside the child elements, and repeated elements become an array, so
    // the second item is found at index 1 with its content under "text".
    auto dictionary = std::any_cast<nlohmann::json>(command->results);
    EXPECT_EQ(dictionary["reply"]["code"], "7");
    EXPECT_EQ(dictionary["reply"]["item"][1]["text"], "b");

    // The closing tag does not match the open element, so parsing fails and the status of the
    // reused command changes from 1 to -1. The notification is still posted, which makes two in
    // all, so listeners must read the status to tell success from failure.
    command->buildDictionaryAndSendCompletionNotif("<reply><unclosed></reply>");
    EXPECT_EQ(command->status, -1);
    EXPECT_EQ(posts, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
}
