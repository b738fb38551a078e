// The event script's commands in process, against a window of the test's own: the device's network and
// orientation, checks asked again until they hold, the words each command takes, and what palvue says of
// a bundle it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

#ifdef PALVUE_HAS_SCRIPT
#include <httplib.h>

#include "App/API/TovikAPI.h"
#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tools/palvue/PalvuePictures.h"
#include "tools/palvue/PalvueScript.h"

namespace {

// A screen that turns with the device, as the play page does.
class TurningScreen : public UIViewController {
  public:
    // The rotation tests need this mask: both landscape sides are allowed, and only the
    // upside-down position is left out.
    unsigned supportedInterfaceOrientations() const override {
        return UIInterfaceOrientationMaskAllButUpsideDown;
    }
};

// Rows titled 第1行, 第2行, ...: a table has cells only for the rows in its visible part.
class NumberedRows : public UITableViewDataSource {
  public:
    long numberOfRowsInSection(UITableView&, long) override { return 60; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        // Cells are reused, so the title is set on each call. Row indices start at 0: index 9
        // shows 第10行. The test has to register the identifier "row" with its table first.
        auto cell = table.dequeueReusableCellWithIdentifier("row", path);
        cell->textLabel()->setText("第" + std::to_string(path.row() + 1) + "行");
        return cell;
    }
};

// Each test gets a fresh window, script and output, but the run loop, the device and the network
// status are shared by the whole process. That is why TearDown matters as much as SetUp: the
// rotation test, for one, begins by expecting portrait without setting it.
class PalvueScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().bindToCurrentThread();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setRootViewController(std::make_shared<TurningScreen>());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        window.reset();
        RunLoop::main().reset();
    }
    // One command; the reason when it failed, "" when it held.
    std::string command(const std::string& line) {
        std::string reason;
        bool quit = false;
        // A failure without a reason becomes "failed", so that the empty string can stand for
        // success alone. The quit flag is dropped.
        return script.runCommand(line, reason, quit) ? "" : (reason.empty() ? "failed" : reason);
    }

    std::ostringstream out;
    PalvueScript script{out};
    std::shared_ptr<UIWindow> window;
};

TEST_F(PalvueScriptTest, NetworkEventsSetTheDevicesNetwork) {
    // Wi-Fi comes last so that the unknown word below has a known status to leave alone.
    const std::pair<const char*, NetworkStatus> cases[] = {
        {"event network cellular", ReachableViaWWAN},
        {"event network none", NotReachable},
        {"event network wifi", ReachableViaWiFi},
    };
    for (const auto& [line, status] : cases) {
        EXPECT_EQ(command(line), "") << line;
        EXPECT_EQ(Reachability::networkStatus(), status) << line;
    }
    EXPECT_EQ(command("event network satellite"), "unknown event");
    EXPECT_EQ(Reachability::networkStatus(), ReachableViaWiFi);
}

TEST_F(PalvueScriptTest, RotationTurnsTheDeviceAndTheScreenFollows) {
    EXPECT_EQ(command("expect layout portrait"), "");
    EXPECT_EQ(command("rotate landscape-left"), "");
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(command("expect orientation landscape-left"), "");
    EXPECT_EQ(command("expect layout landscape"), "");
    // A failed check tells what is the case, not what was asked for; a word the command does not
    // know gets its usage line instead, as the end of this test shows.
    EXPECT_EQ(command("expect orientation portrait"), "the device is in landscape-left");
    EXPECT_EQ(command("expect layout portrait"), "the screen is laid out landscape");
    EXPECT_EQ(command("rotate landscape-right"), "");
    EXPECT_EQ(command("expect orientation landscape-right"), "");
    EXPECT_EQ(command("rotate portrait"), "");
    EXPECT_EQ(command("expect layout portrait"), "");
    EXPECT_EQ(command("rotate sideways"), "rotate portrait|landscape-left|landscape-right");
    EXPECT_EQ(command("expect layout upright"), "expect layout portrait|landscape");
}

TEST_F(PalvueScriptTest, WithinAsksAgainUntilTheCheckHoldsOrTimeIsUp) {
    // The turn is only due after 0.3 s of run-loop time. The plain check looks once and still
    // finds portrait; the one under within has to keep the loop running, or the timer would never
    // fire.
    auto turn = RunLoop::main().performAfter(
        0.3, [] { UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft); });
    EXPECT_EQ(command("expect orientation landscape-left"), "the device is in portrait");
    EXPECT_EQ(command("within 60 expect orientation landscape-left"), "");

    EXPECT_EQ(command("within 0.3 expect orientation portrait"),
              "not within 0.3 s: the device is in landscape-left");
    // No seconds, no check, a command other than expect, a negative time and a time that is no
    // number are all refused with the same usage line.
    for (const char* line : {"within", "within 2", "within 2 tap OK", "within -1 expect layout portrait",
                             "within soon expect layout portrait"}) {
        EXPECT_EQ(command(line), "within SECONDS expect ...") << line;
    }
}

TEST_F(PalvueScriptTest, ATapOnALabelInACellMayLandOnAnotherViewOfTheCell) {
    // A row as the level sheets draw it: a background view, and the title above it that takes no touches.
    auto cell = std::make_shared<UITableViewCell>();
    cell->setFrame(CGRectMake(0, 100, 375, 44));
    auto background = std::make_shared<UIView>(CGRectMake(0, 1, 375, 43));
    cell->contentView()->addSubview(background);
    auto title = std::make_shared<UILabel>(CGRectMake(0, 0, 375, 44));
    title->setText("高清");
    cell->contentView()->addSubview(title);
    window->rootViewController()->view()->addSubview(cell);
    // The title is on top but lets touches through, so the finger lands on the background. That
    // counts because both are in the same cell.
    EXPECT_EQ(command("tap 高清"), "");

    // A view of something else over the label still stops the finger.
    auto cover = std::make_shared<UIView>(CGRectMake(0, 90, 375, 80));
    // The cover spans 90 to 170 and the cell 100 to 144, so no point of the title is left free. It
    // is a sibling of the cell, added later and therefore in front.
    window->rootViewController()->view()->addSubview(cover);
    EXPECT_EQ(command("tap 高清"), "the finger landed on UIView");
}

TEST_F(PalvueScriptTest, PlayPageChecksNeedAPlayPage) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // The screen here is a plain TurningScreen. The episode check wants a play page; the other
    // three accept a movie page too, and their reason says so.
    for (auto [line, reason] : {Case{"expect episode 2", "no play page on screen"},
                                Case{"expect player 1", "no play page or movie page on screen"},
                                Case{"expect played 5", "no play page or movie page on screen"},
                                Case{"press back", "no play page or movie page on screen"}}) {
        EXPECT_EQ(command(line), reason) << line;
    }
}

TEST_F(PalvueScriptTest, ATapOnASegmentTitleSelectsThatSegment) {
    auto groups = std::make_shared<UISegmentedControl>(std::vector<std::string>{"体育", "音乐", "电视台"});
    groups->setFrame(CGRectMake(0, 100, 375, 44));
    groups->setSelectedSegmentIndex(0);
    window->rootViewController()->view()->addSubview(groups);
    EXPECT_EQ(command("tap 电视台"), "");
    EXPECT_EQ(groups->selectedSegmentIndex(), 2);

    // Something over the bar stops the finger.
    window->rootViewController()->view()->addSubview(std::make_shared<UIView>(CGRectMake(0, 90, 375, 80)));
    EXPECT_EQ(command("tap 音乐"), "the finger landed on UIView");
    // Had the stopped tap reached the bar, this would be 1.
    EXPECT_EQ(groups->selectedSegmentIndex(), 2);
}

TEST_F(PalvueScriptTest, HeldRepliesAndTheDevserversLogAreReachedThroughTheSearchHost) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    auto& api = TovikAPI::sharedInstance();
    // The API object is shared by the process, so its hosts are put aside here and put back at the
    // end. The script finds the server through the search host, which has to be set before the
    // first hold.
    auto hostsBefore = api._hosts;
    api._hosts = TovikHosts{};
    api._hosts->search = server.baseURL();

    EXPECT_EQ(command("hold /tovik/suggest 600"), "");
    {
        // The reply is held for 600 s and this client waits 0 s plus 300,000 µs, that is 0.3 s, so
        // Get fails. Leaving the block destroys the client, and the request counts as abandoned.
        httplib::Client given(server.baseURL());
        given.set_read_timeout(0, 300'000);
        EXPECT_FALSE(given.Get("/tovik/suggest?q=%E9%95%BF"));
    }
    // The server may notice the lost client a little later, hence within. The query was sent as
    // %E9%95%BF and is asked for as the plain 长.
    EXPECT_EQ(command("within 30 expect asked /tovik/suggest q=长 abandoned"), "");
    // A hold of 0 lifts the earlier one; otherwise the next request would be held too.
    EXPECT_EQ(command("hold /tovik/suggest 0"), "");
    httplib::Client answered(server.baseURL());
    ASSERT_TRUE(answered.Get("/tovik/suggest?q=%E9%95%BF%E6%AD%8C"));
    EXPECT_EQ(command("expect asked /tovik/suggest q=长歌"), "");
    EXPECT_NE(command("expect asked /tovik/suggest q=长歌 abandoned"), "");
    EXPECT_EQ(command("expect unasked /tovik/suggest q=远山"), "");
    // 长 was asked by the client that gave up, and an abandoned request still counts as asked.
    EXPECT_NE(command("expect unasked /tovik/suggest q=长"), "");
    EXPECT_NE(command("hold /tovik/suggest -1"), "");

    server.stop();
    EXPECT_NE(command("expect unasked /tovik/suggest q=远山"), "") << "an unreadable log proves nothing";
    api._hosts = hostsBefore;
}

TEST_F(PalvueScriptTest, AScrollLeavesTheListAtRestWithTheTextOnScreen) {
    // 300 points of 44-point rows: row 10 comes into view past 96 points, and leaves again past 440.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 100, 375, 300));
    table->registerClass<UITableViewCell>("row");
    auto rows = std::make_shared<NumberedRows>();
    table->setDataSource(rows);
    window->rootViewController()->view()->addSubview(table);
    window->layoutIfNeeded();
    ASSERT_EQ(command("expect text 第10行"), "nothing shows \"第10行\"");

    // The finger goes from y 350 to y 200, which moves the list by 150 points, enough to bring in
    // row 10.
    EXPECT_EQ(command("scroll 10 180 350 180 200 until 第10行"), "");
    // A list flung on by the drag would coast past the row after the look that found it.
    EXPECT_EQ(command("wait 1"), "");
    // Row 10 starts at 396 in the list, so at offset 150 it lies from 100 + 396 - 150 = 346 to
    // 390, inside the table's 100 to 400.
    EXPECT_EQ(command("expect place 100 400 第10行"), "");
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 150);
    // Back the other way, to the top.
    EXPECT_EQ(command("scroll 10 180 200 180 350 until 第1行"), "");
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
}

TEST_F(PalvueScriptTest, AWholeTextFitsItsLabelAndACutOneFails) {
    struct Case {
        double width;
        int lines;
        bool whole;
    };
    // Three characters of 17 points: 51 points on one line, or 34 and 17 on two.
    for (auto [width, lines, whole] :
         {Case{60, 1, true}, Case{50, 1, false}, Case{40, 2, true}, Case{40, 1, false}, Case{10, 0, false}}) {
        // Width 60 holds the 51 points and 50 does not. At 40, two lines take 34 and 17 points,
        // while one line cuts the text. At 10 not even one character fits, so having no line limit
        // (0) does not help.
        auto label = std::make_shared<UILabel>(CGRectMake(10, 100, width, 50));
        label->setFont(UIFont::systemFontOfSize(17));
        label->setNumberOfLines(lines);
        label->setText("直播中");
        window->rootViewController()->view()->addSubview(label);
        auto reason = command("expect whole 直播中");
        EXPECT_EQ(reason.empty(), whole) << width << " wide, " << lines << " lines: " << reason;
        // Taken away so that the next round finds only its own label; after the last round this is
        // also why no label shows the text.
        label->removeFromSuperview();
    }
    EXPECT_EQ(command("expect whole 直播中"), "no label shows \"直播中\"");
}

TEST_F(PalvueScriptTest, ALineWhoseWordsDoNotFitItsCommandFails) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // The lines cover missing words, extra words, numbers that do not parse or parse only in part
    // (2s), negative values, and nan, which many parsers take for a number. Under within, the
    // usage line of the inner check comes after the limit.
    for (auto [line, reason] :
         {Case{"wait abc", "wait SECONDS"},
          Case{"wait -5", "wait SECONDS"},
          Case{"wait", "wait SECONDS"},
          Case{"wait 2s", "wait SECONDS"},
          Case{"wait 1 2", "wait SECONDS"},
          Case{"wait nan", "wait SECONDS"},
          Case{"tap", "tap LABEL"},
          Case{"type", "type TEXT"},
          Case{"open", "open URL"},
          Case{"drag 1 2 3", "drag X1 Y1 X2 Y2 [SECONDS]"},
          Case{"drag 1 2 3 4 slow", "drag X1 Y1 X2 Y2 [SECONDS]"},
          Case{"drag 1 2 3 4 -1", "drag X1 Y1 X2 Y2 [SECONDS]"},
          Case{"drag 1 2 3 4 0.3 5", "drag X1 Y1 X2 Y2 [SECONDS]"},
          Case{"hold /tovik/suggest soon", "hold PATH SECONDS"},
          Case{"hold /tovik/suggest", "hold PATH SECONDS"},
          Case{"hold tovik/suggest 3", "hold PATH SECONDS"},
          Case{"refuse history many", "refuse history COUNT"},
          Case{"sms", "sms PHONE or sms expire PHONE"},
          Case{"sms expire", "sms PHONE or sms expire PHONE"},
          Case{"sdk qq profile 企鹅小白", "sdk qq profile NICKNAME GENDER"},
          Case{"quit now", "quit takes no words"},
          Case{"return twice", "return takes no words"},
          Case{"clear all", "clear takes no words"},
          Case{"expect played abc", "expect played NUMBER"},
          Case{"expect player", "expect player NUMBER"},
          Case{"expect volume loud", "expect volume NUMBER"},
          Case{"expect rows -1", "expect rows COUNT"},
          Case{"expect downloads two", "expect downloads COUNT"},
          Case{"expect history a130", "expect history [ALBUM] COUNT"},
          Case{"expect went 2 playing", "expect went STATE..."},
          Case{"expect place top 300 第2集", "expect place Y1 Y2 TEXT"},
          Case{"expect place 0 300", "expect place Y1 Y2 TEXT"},
          Case{"expect text", "expect text TEXT"},
          Case{"expect whole", "expect whole TEXT"},
          Case{"within 0.2 expect played soon", "not within 0.2 s: expect played NUMBER"}}) {
        EXPECT_EQ(command(line), reason) << line;
    }
    // The forms the scripts use still hold.
    for (const char* line :
         {"wait 0.2", "wait 0", "drag 180 600 180 500", "drag 180 600 180 500 0.1", "expect went"}) {
        EXPECT_EQ(command(line), "") << line;
    }

    // In a script the malformed line is named and ends it.
    std::istringstream in("event network none\nwait abc\nevent network cellular\n");
    EXPECT_FALSE(script.run(in));
    EXPECT_NE(out.str().find("failed at line 2: wait abc: wait SECONDS"), std::string::npos) << out.str();
    // The first line left none behind and the third would have set cellular, so NotReachable shows
    // that the script got past the first and stopped before the third.
    EXPECT_EQ(Reachability::networkStatus(), NotReachable) << "the line after the failure never ran";
}

TEST_F(PalvueScriptTest, AFailedLineIsNamedAndStopsTheScript) {
    std::istringstream in(
        "# a comment\n\nevent network none\nwithin 0.2 expect orientation landscape-left\n"
        "event network cellular\n");
    EXPECT_FALSE(script.run(in));
    EXPECT_NE(out.str().find("failed at line 4: within 0.2 expect orientation landscape-left: not within "
                             "0.2 s: the device is in portrait"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(Reachability::networkStatus(), NotReachable) << "the line after the failure never ran";
}

TEST_F(PalvueScriptTest, AMessageThatWentAfterATapCountsUntilTheNextCheck) {
    // The answer to the tap shows a message and takes it away before anyone looks at the screen.
    auto save = std::make_shared<UIButton>(CGRectMake(0, 100, 375, 44));
    save->setTitle("保存", UIControlStateNormal);
    // The view holds the button and the button holds this action; a shared pointer in it would
    // close a circle and keep all three alive.
    std::weak_ptr<UIView> root = window->rootViewController()->view();
    save->addAction(
        [root](UIControl&) {
            // Posting puts the message on the run loop after the tap's own handling, as a reply
            // from a server would come.
            RunLoop::main().post([root] {
                auto hud = MBProgressHUD::showHUDAddedTo(root.lock(), false);
                hud->setMode(MBProgressHUDMode::Text);
                hud->label()->setText("已保存");
                hud->hide(false);
            });
        },
        UIControlEventTouchUpInside);
    window->rootViewController()->view()->addSubview(save);

    std::istringstream seenNext("tap 保存\nevent network none\nexpect text 已保存\n");
    EXPECT_TRUE(script.run(seenNext)) << out.str();

    // Here the screen check comes first and uses up the memory of the message, so the same text
    // check now fails. Line numbers start again at 1 with each run.
    std::istringstream seenLate("tap 保存\nexpect screen UIViewController\nexpect text 已保存\n");
    EXPECT_FALSE(script.run(seenLate));
    EXPECT_NE(out.str().find("failed at line 3: expect text 已保存: nothing shows \"已保存\""),
              std::string::npos)
        << out.str();
}

TEST(PalvueBundle, AMissingConfigOrKeyIsNamedWithHowToMakeIt) {
    testing_support::TempHome home(false);
    auto bundle = home.path().string();
    // The second argument says whether a key is there. It is true here, so the missing file is
    // what gets reported.
    auto problem = palvueBundleProblem(bundle, true);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("no Config.dat in " + bundle), std::string::npos) << *problem;
    EXPECT_NE(problem->find("mkconfig --in tools/mkconfig/loopback-config.plist --out " + bundle +
                            "/Config.dat --devserver http://127.0.0.1:PORT"),
              std::string::npos)
        << *problem;
    EXPECT_NE(problem->find("tools/palvue/road"), std::string::npos) << *problem;

    // One letter is enough: the check asks for the file and the key, and does not look at whether
    // the contents can be used, as the last line shows.
    testing_support::writeFile(home.path() / "Config.dat", "x");
    problem = palvueBundleProblem(bundle, false);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("PALVUE_CONFIG_KEY is not set"), std::string::npos) << *problem;
    EXPECT_FALSE(palvueBundleProblem(bundle, true));
}

// A step that leaves the screen as it was takes no picture; the next one that changes it does.
TEST_F(PalvueScriptTest, StepPicturesAreTakenOnlyWhenTheScreenChanged) {
    testing_support::TempHome home(false);
    std::string folder = (home.path() / "pictures").string();
    PalvuePictures pictures(folder);
    pictures.afterStep(1, "launch");
    pictures.afterStep(2, "wait 1");
    // This is the one change between the four steps, so steps 2 and 4 have nothing new to show.
    window->rootViewController()->view()->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    pictures.afterStep(3, "tap 红色");
    pictures.afterStep(4, "wait 1");
    std::istringstream steps(testing_support::readFile(home.path() / "pictures" / "steps.tsv"));
    std::vector<std::string> taken;
    for (std::string line; std::getline(steps, line);) {
        // Cuts the line before its second tab, which keeps the picture's name and the step number.
        taken.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
    }
    // Pictures have a count of their own: step 3 is the second picture taken, hence 002.png.
    EXPECT_EQ(taken, (std::vector<std::string>{"001.png\t1", "002.png\t3"}));
    EXPECT_TRUE(std::filesystem::exists(home.path() / "pictures" / "002.png"));
    EXPECT_FALSE(std::filesystem::exists(home.path() / "pictures" / "003.png"));
}

// A view added during a step is pictured as the phone would show it, laid out: a button put on screen when
// a page's slide ends shows its title in the step's picture, not only in the next one.
TEST_F(PalvueScriptTest, AStepsPictureShowsTheWindowLaidOut) {
    testing_support::TempHome home(false);
    std::string folder = (home.path() / "pictures").string();
    PalvuePictures pictures(folder);
    pictures.afterStep(1, "launch");
    auto over = std::make_shared<UIViewController>();
    // Presented without animation so that the page is up at once and the dismissal has something
    // to slide away.
    window->rootViewController()->presentViewController(over, false);
    // As a login page does: the view comes with the end of the page's slide away.
    auto root = window->rootViewController();
    root->dismissViewControllerAnimated(true, [root] {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle("我知道了", UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithRed(1, 0, 0, 1), UIControlStateNormal);
        button->setFrame(CGRectMake(80, 300, 200, 44));
        root->view()->addSubview(button);
    });
    // Nothing in the test lays the window out or runs the loop after the dismissal, so the title
    // can reach the picture only if the calls themselves finish the slide and the layout.
    pictures.afterStep(2, "tap 登录");
    std::string drawn = testing_support::readFile(home.path() / "pictures" / "002.drawn.tsv");
    EXPECT_NE(drawn.find("我知道了"), std::string::npos) << drawn;
}

}  // namespace
#endif
