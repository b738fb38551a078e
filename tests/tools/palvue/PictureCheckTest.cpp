// The picture check over windows drawn through the real drawing layer: palvue's pictures and their records
// of what was drawn, read by palvue-check-pictures, which fails texts drawn over visible texts of other
// views, labels cut where the app did not ask for it, missing pictures' boxes over text, text under a bar or
// a keyboard that is not where it belongs, texts reading through a toast's or a banner's box, texts in the
// status bar's band that no bar grounds, a time that does not stand out, centred texts of views wider than
// what holds them, screens that let another show through, and pictures taken while a screen came or went.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TestSupport.h"

#ifdef PALVUE_HAS_SCRIPT
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tools/palvue/PalvuePictures.h"

namespace {

namespace fs = std::filesystem;

std::shared_ptr<UILabel> labelAt(CGRect frame, const std::string& text) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(15));
    return label;
}

class PictureCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().bindToCurrentThread();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 240));
        window->setRootViewController(std::make_shared<UIViewController>());
        window->makeKeyAndVisible();
        root()->setBackgroundColor(UIColor::whiteColor());
    }
    void TearDown() override {
        UIKeyboard::shared().reset();
        window.reset();
        RunLoop::main().reset();
    }
    UIView* root() { return window->rootViewController()->view().get(); }
    // An empty screen and no pictures, for the next case.
    void clear() {
        auto subviews = root()->subviews();
        for (const auto& subview : subviews) {
            subview->removeFromSuperview();
        }
        fs::remove_all(folder);
    }

    // Takes a picture of the window as palvue does after a step, then checks the folder.
    int takeAndCheck(std::string& output) {
        PalvuePictures pictures(folder.string());
        pictures.afterStep(7, "tap 按钮");
        return check(output);
    }
    int check(std::string& output) {
        return testing_support::runCommand(
            (fs::path(PALVUE_BIN_DIR) / "palvue-check-pictures").string() + " " + folder.string() + " 2>&1",
            &output);
    }

    testing_support::TempHome home{false};
    fs::path folder = home.path() / "a-script";
    std::shared_ptr<UIWindow> window;
};

TEST_F(PictureCheckTest, ATextOverAnotherViewsVisibleTextFailsNamingBoth) {
    root()->addSubview(labelAt(CGRectMake(20, 40, 200, 20), "下面的文字"));
    root()->addSubview(labelAt(CGRectMake(30, 46, 200, 20), "上面的文字"));
    std::string output;
    EXPECT_EQ(takeAndCheck(output), 1) << output;
    EXPECT_NE(output.find("a-script line 7 (tap 按钮), 001.png: the text \"上面的文字\" of UILabel"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("is drawn over the text \"下面的文字\" of UILabel"), std::string::npos) << output;
}

TEST_F(PictureCheckTest, TextsSideBySideAndATitleOverItsButtonPass) {
    root()->addSubview(labelAt(CGRectMake(20, 40, 100, 20), "左边"));
    root()->addSubview(labelAt(CGRectMake(20, 60, 100, 20), "下一行"));
    root()->addSubview(labelAt(CGRectMake(120, 40, 100, 20), "右边"));
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(20, 120, 120, 40));
    button->setBackgroundColor(UIColor::colorWithRed(0.2, 0.4, 0.9, 1));
    button->setBackgroundImage(UIImage::bitmap(CGSizeMake(12, 12), 2, {30, 90, 200, 255}),
                               UIControlStateNormal);
    button->setTitle("登录", UIControlStateNormal);
    root()->addSubview(button);
    button->layoutIfNeeded();
    std::string output;
    EXPECT_EQ(takeAndCheck(output), 0) << output;
}

// What lies between two texts decides whether the lower one still shows under the upper.
TEST_F(PictureCheckTest, ATextHiddenByAnOpaqueViewMayHaveAnotherOverIt) {
    struct Case {
        const char* name;
        std::function<void(UIView&)> cover;
        int status;
    };
    const Case cases[] = {
        {"opaque background", [](UIView& v) { v.setBackgroundColor(UIColor::whiteColor()); }, 0},
        {"opaque picture",
         [](UIView& v) {
             auto picture = std::make_shared<UIImageView>(v.bounds());
             picture->setImage(UIImage::bitmap(v.bounds().size, 2, {200, 200, 200, 255}));
             v.addSubview(picture);
         },
         0},
        {"translucent background",
         [](UIView& v) { v.setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 0.5)); }, 1},
        {"opaque background, view at half alpha",
         [](UIView& v) {
             v.setBackgroundColor(UIColor::whiteColor());
             v.setAlpha(0.5);
         },
         1},
        {"no background", [](UIView&) {}, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        clear();
        root()->addSubview(labelAt(CGRectMake(20, 40, 200, 20), "被盖住的文字"));
        auto cover = std::make_shared<UIView>(CGRectMake(10, 30, 240, 60));
        each.cover(*cover);
        root()->addSubview(cover);
        root()->addSubview(labelAt(CGRectMake(24, 44, 200, 20), "盖在上面的文字"));
        std::string output;
        EXPECT_EQ(takeAndCheck(output), each.status) << output;
    }
}

// A label cut to fit is a fault unless the app asked for the cut.
TEST_F(PictureCheckTest, ALabelIsCutOnlyWhereTheAppAskedForIt) {
    struct Case {
        const char* name;
        std::function<void(UILabel&)> set;
        int status;
    };
    const Case cases[] = {
        {"default mode", [](UILabel&) {}, 1},
        {"the app truncates the tail",
         [](UILabel& l) { l.lineBreakMode = NSLineBreakMode::ByTruncatingTail; }, 0},
        {"the app limits it to one line", [](UILabel& l) { l.setNumberOfLines(1); }, 0},
        {"the app clips it", [](UILabel& l) { l.lineBreakMode = NSLineBreakMode::ByClipping; }, 1},
        {"wrapping without a limit, too low",
         [](UILabel& l) {
             l.setNumberOfLines(0);
             l.lineBreakMode = NSLineBreakMode::ByWordWrapping;
         },
         1},
        {"wrapping without a limit, high enough",
         [](UILabel& l) {
             l.setNumberOfLines(0);
             l.lineBreakMode = NSLineBreakMode::ByWordWrapping;
             l.setFrame(CGRectMake(20, 40, 80, 160));
         },
         0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        clear();
        auto label = labelAt(CGRectMake(20, 40, 80, 20), "一段放不进这个标签的很长的文字");
        each.set(*label);
        root()->addSubview(label);
        std::string output;
        EXPECT_EQ(takeAndCheck(output), each.status) << output;
        if (each.status != 0) {
            EXPECT_NE(output.find("the label's text \""), std::string::npos) << output;
            EXPECT_NE(output.find("which the app did not ask for"), std::string::npos) << output;
        }
    }
}

// A label sized to its text, as layout makes it, shows its letters whole: descenders included.
TEST_F(PictureCheckTest, ALabelAsHighAsItsLineShowsItsDescendersWhole) {
    for (double size : {24.0, 30.0, 40.0}) {
        SCOPED_TRACE(size);
        clear();
        auto label = std::make_shared<UILabel>();
        label->setFont(UIFont::systemFontOfSize(size));
        label->setText("Explore, with yours 和懂你的人");
        CGSize fit = label->intrinsicContentSize();
        label->setFrame(CGRectMake(20, 40, fit.width, fit.height));
        root()->addSubview(label);
        std::string output;
        EXPECT_EQ(takeAndCheck(output), 0) << output;
    }
}

// A row collapsed to a hundredth of a point that clips its content shows none of it.
TEST_F(PictureCheckTest, AViewClippedToNextToNothingShowsNoneOfItsText) {
    auto row = std::make_shared<UIView>(CGRectMake(0, 100.01, 320, 0.01));
    row->setClipsToBounds(true);
    row->setBackgroundColor(UIColor::whiteColor());
    row->addSubview(labelAt(CGRectMake(15, 0, 100, 0.01), "手机号"));
    root()->addSubview(row);
    root()->addSubview(labelAt(CGRectMake(15, 150, 100, 18), "年龄"));
    std::string output;
    EXPECT_EQ(takeAndCheck(output), 0) << output;
    EXPECT_EQ(testing_support::readFile(folder / "001.drawn.tsv").find("手机号"), std::string::npos);
    auto picture = UIImage::imageWithContentsOfFile((folder / "001.png").string());
    ASSERT_TRUE(picture && picture->hasPixels());
    int marked = 0;
    for (int y = 190; y < 210; ++y) {
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            marked += picture->pixels()[static_cast<size_t>(y) * picture->pixelWidth() + x].r < 250 ? 1 : 0;
        }
    }
    EXPECT_EQ(marked, 0);
}

TEST_F(PictureCheckTest, AMissingPicturesBoxOverATextFailsButATextOverItPasses) {
    root()->addSubview(labelAt(CGRectMake(20, 40, 200, 20), "图片下的文字"));
    auto picture = std::make_shared<UIImageView>(CGRectMake(10, 30, 60, 40));
    picture->setImage(UIImage::emptyImageNamed("cover_placeholder"));
    root()->addSubview(picture);
    std::string output;
    EXPECT_EQ(takeAndCheck(output), 1) << output;
    EXPECT_NE(output.find("the box of the missing picture \"cover_placeholder\" of UIImageView"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("covers the text \"图片下的文字\""), std::string::npos) << output;

    picture->removeFromSuperview();
    root()->insertSubview(picture, 0);
    fs::remove_all(folder);
    EXPECT_EQ(takeAndCheck(output), 0) << output;
}

TEST_F(PictureCheckTest, EveryPictureHasItsRecordAndOneWithoutFails) {
    root()->addSubview(labelAt(CGRectMake(20, 40, 200, 20), "文字"));
    std::string output;
    EXPECT_EQ(check(output), 2) << output;
    EXPECT_NE(output.find("no pictures listed"), std::string::npos) << output;
    ASSERT_EQ(takeAndCheck(output), 0) << output;
    std::string record = testing_support::readFile(folder / "001.drawn.tsv");
    EXPECT_NE(record.find("\tlabel\ttruncating-tail\t1\t-,-\t文字\n"), std::string::npos) << record;
    fs::remove(folder / "001.drawn.tsv");
    EXPECT_EQ(check(output), 1) << output;
    EXPECT_NE(output.find("001.png: has no record of what was drawn"), std::string::npos) << output;
    // A picture no palvue drew (a page's screenshot) is checked for its pixels alone.
    EXPECT_EQ(testing_support::runCommand((fs::path(PALVUE_BIN_DIR) / "palvue-check-pictures").string() +
                                              " --pixels " + folder.string() + " 2>&1",
                                          &output),
              0)
        << output;
}

// A page's text under its navigation bar is hidden from the user; the same text below the bar reads.
TEST_F(PictureCheckTest, ATextUnderTheBarOfItsStackFails) {
    for (double y : {20.0, 90.0}) {
        SCOPED_TRACE(y);
        clear();
        auto page = std::make_shared<UIViewController>();
        page->view()->setBackgroundColor(UIColor::whiteColor());
        page->view()->addSubview(labelAt(CGRectMake(20, y, 200, 20), "页面的文字"));
        window->setRootViewController(UINavigationController::create(page));
        std::string output;
        EXPECT_EQ(takeAndCheck(output), y < 64 ? 1 : 0) << output;
        if (y < 64) {
            EXPECT_NE(output.find("the text \"页面的文字\" of UILabel"), std::string::npos) << output;
            EXPECT_NE(output.find("lies under the fill of UINavigationBar"), std::string::npos) << output;
        }
    }
}

// The keyboard may cover the lower page while a field is edited there, not the field itself, and not when no
// field is edited at all.
TEST_F(PictureCheckTest, TheKeyboardHidesTextOnlyOverTheEditedFieldOrWhenNothingIsEdited) {
    RunLoop::main().setManualClock(true);
    struct Case {
        const char* name;
        double fieldY;
        bool editing;
        int status;
    };
    const Case cases[] = {
        {"field above the keyboard", 40, true, 0},
        {"field under the keyboard", 200, true, 1},
        {"keyboard with no field edited", 40, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        window->setFrame(CGRectMake(0, 0, 375, 667));
        root()->setFrame(window->bounds());
        root()->addSubview(labelAt(CGRectMake(20, 600, 200, 20), "页面下方的文字"));
        auto field = std::make_shared<UITextField>(CGRectMake(20, c.fieldY, 200, 30));
        field->setText("输入的文字");
        auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
        holder->addSubview(field);
        root()->addSubview(holder);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        } else {
            UIKeyboard::shared().show();
        }
        if (c.fieldY > 100) {
            holder->setFrame(CGRectMake(0, 400, 375, 267));
        }
        RunLoop::main().advance(1);
        std::string output;
        EXPECT_EQ(takeAndCheck(output), c.status) << output;
        if (c.status) {
            EXPECT_NE(output.find("lies under the fill of keyboard"), std::string::npos) << output;
        }
        field->resignFirstResponder();
        UIKeyboard::shared().reset();
    }
}

// A screen laid over another in the same window (a page over the side menu) draws its ground where the one
// below has text, unless it was presented over that one on purpose.
TEST_F(PictureCheckTest, AScreenOverAnotherThatDrawsNoGroundFails) {
    struct Case {
        const char* name;
        std::shared_ptr<UIColor> ground;
        bool presented;
        int status;
    };
    const Case cases[] = {
        {"no ground", nullptr, false, 1},
        {"half a ground", std::make_shared<UIColor>(1, 1, 1, 0.5), false, 1},
        {"white ground", UIColor::whiteColor(), false, 0},
        {"presented over the one below", nullptr, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        auto container = window->rootViewController();
        auto below = std::make_shared<UIViewController>();
        container->addChildViewController(below);
        root()->addSubview(below->view());
        below->view()->addSubview(labelAt(CGRectMake(20, 40, 200, 20), "下面一页的文字"));
        auto over = std::make_shared<UIViewController>();
        over->view()->setBackgroundColor(c.ground);
        over->view()->addSubview(labelAt(CGRectMake(20, 120, 200, 20), "上面一页的文字"));
        if (c.presented) {
            over->modalPresentationStyle = UIModalPresentationStyle::OverFullScreen;
            below->presentViewController(over, false);
        } else {
            container->addChildViewController(over);
            root()->addSubview(over->view());
        }
        std::string output;
        EXPECT_EQ(takeAndCheck(output), c.status) << output;
        if (c.status) {
            EXPECT_NE(output.find("draws no ground over the text \"下面一页的文字\""), std::string::npos)
                << output;
        }
        if (c.presented) {
            below->dismissViewControllerAnimated(false);
        }
        over->view()->removeFromSuperview();
        over->removeFromParentViewController();
        below->removeFromParentViewController();
    }
}

// A picture taken while a screen slides in shows two screens at once: the check fails one taken so, and
// palvue's step pictures wait for the screen to settle.
// A toast's or a banner's box carries a text of its own: a text of the page under it reads through a box
// that is not opaque enough, however far from the box's own text.
TEST_F(PictureCheckTest, ATextShowingThroughABoxWithATextOfItsOwnFails) {
    struct Case {
        const char* name;
        double alpha;
        bool ownText;
        int status;
    };
    const Case cases[] = {
        {"a banner of 0.7", 0.7, true, 1},
        {"a banner of 0.8, as the app's banners are drawn", 0.8, true, 0},
        {"an opaque banner", 1, true, 0},
        {"a tint of 0.7 with no text of its own", 0.7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        root()->addSubview(labelAt(CGRectMake(20, 100, 60, 20), "卡片角标"));
        auto banner = std::make_shared<UIView>(CGRectMake(0, 95, 320, 30));
        banner->setBackgroundColor(UIColor::colorWithRed(0.99, 0.74, 0.02, c.alpha));
        if (c.ownText) {
            banner->addSubview(labelAt(CGRectMake(200, 5, 100, 20), "10条新推荐"));
        }
        root()->addSubview(banner);
        std::string output;
        EXPECT_EQ(takeAndCheck(output), c.status) << output;
        if (c.status) {
            EXPECT_NE(output.find("the text \"卡片角标\" of UILabel"), std::string::npos) << output;
            EXPECT_NE(output.find("shows through the box of UIView"), std::string::npos) << output;
        }
    }
}

// The status bar's band: a page's text there runs into the time unless a bar grounds it, and one that a
// strip under the status bar hides only in part stands half hidden; the time must stand out from what lies
// under it.
TEST_F(PictureCheckTest, TheStatusBarHasAGroundUnderItAndItsTimeStandsOut) {
    struct Case {
        const char* name;
        double labelTop;
        double groundHeight;
        std::shared_ptr<UIColor> page;
        UIStatusBarStyle style;
        const char* fault;
    };
    const Case cases[] = {
        {"a text below the band", 40, 0, UIColor::whiteColor(), UIStatusBarStyle::Default, nullptr},
        {"a text in the band with no ground", 6, 0, UIColor::whiteColor(), UIStatusBarStyle::Default,
         "where no bar grounds it"},
        {"a text half under a strip", 10, 20, UIColor::whiteColor(), UIStatusBarStyle::Default,
         "half hidden by the ground under it"},
        {"a text wholly under a bar", 10, 64, UIColor::whiteColor(), UIStatusBarStyle::Default, nullptr},
        {"dark time on a dark page", 40, 0, UIColor::colorWithRed(0.07, 0.09, 0.13, 1),
         UIStatusBarStyle::Default, "stands out from what lies under it by a contrast of"},
        {"white time on a dark page", 40, 0, UIColor::colorWithRed(0.07, 0.09, 0.13, 1),
         UIStatusBarStyle::LightContent, nullptr},
    };
    // Upright, as the status bar shows only then.
    window->setFrame(CGRectMake(0, 0, 240, 320));
    root()->setFrame(window->bounds());
    auto& application = UIApplication::sharedApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        root()->setBackgroundColor(c.page);
        application.statusBarStyle = c.style;
        root()->addSubview(labelAt(CGRectMake(20, c.labelTop, 100, 20), "页面的文字"));
        if (c.groundHeight > 0) {
            auto ground = std::make_shared<UIView>(CGRectMake(0, 0, 240, c.groundHeight));
            ground->setBackgroundColor(UIColor::whiteColor());
            root()->addSubview(ground);
        }
        std::string output;
        EXPECT_EQ(takeAndCheck(output), c.fault ? 1 : 0) << output;
        if (c.fault) {
            EXPECT_NE(output.find(c.fault), std::string::npos) << output;
        }
    }
    application.statusBarStyle = UIStatusBarStyle::Default;
    root()->setBackgroundColor(UIColor::whiteColor());
}

// A view laid out wider than what holds it (a toast given a smaller frame than it laid its parts out for)
// puts the text it centres beside the middle of what holds it.
TEST_F(PictureCheckTest, ACentredTextOfAViewWiderThanWhatHoldsItFails) {
    struct Case {
        const char* name;
        double labelWidth;
        NSTextAlignment alignment;
        int status;
    };
    const Case cases[] = {
        {"centred, 60 points wider", 220, NSTextAlignment::Center, 1},
        {"centred, as wide", 160, NSTextAlignment::Center, 0},
        {"left-aligned, 60 points wider", 220, NSTextAlignment::Left, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        auto toast = std::make_shared<UIView>(CGRectMake(80, 100, 160, 60));
        auto label = labelAt(CGRectMake(0, 40, c.labelWidth, 16), "玩命加载中...");
        label->textAlignment = c.alignment;
        toast->addSubview(label);
        root()->addSubview(toast);
        std::string output;
        EXPECT_EQ(takeAndCheck(output), c.status) << output;
        if (c.status) {
            EXPECT_NE(output.find("laid out 60 points wider than the view that holds it"), std::string::npos)
                << output;
        }
    }
}

TEST_F(PictureCheckTest, APictureTakenDuringATransitionFailsAndStepPicturesWaitForItsEnd) {
    root()->addSubview(labelAt(CGRectMake(20, 40, 200, 20), "文字"));
    auto over = std::make_shared<UIViewController>();
    over->view()->setBackgroundColor(UIColor::whiteColor());
    over->view()->addSubview(labelAt(CGRectMake(20, 120, 200, 20), "新的一页"));
    window->rootViewController()->presentViewController(over, true);
    {
        PalvuePictures pictures(folder.string());
        pictures.afterStep(7, "tap 按钮");
        EXPECT_EQ(UIViewController::transitionsUnderWay(), 0);
        window->rootViewController()->dismissViewControllerAnimated(true);
        std::string reason;
        ASSERT_TRUE(pictures.writeNamed("during", 8, "picture during", reason)) << reason;
    }
    std::string steps = testing_support::readFile(folder / "steps.tsv");
    EXPECT_NE(steps.find("001.png\t7\t"), std::string::npos) << steps;
    std::string output;
    EXPECT_EQ(check(output), 1) << output;
    EXPECT_NE(output.find("during.png: was taken while a screen was still coming or going"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("001.png"), std::string::npos) << output;
}

}  // namespace
#endif
