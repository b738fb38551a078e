#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Exception.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

namespace {

// A 320 x 100 content view with three subviews laid out by constraints only.
class VisualFormat : public ::testing::Test {
  protected:
    void SetUp() override {
        content = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
        for (const char* name : {"a", "b", "c"}) {
            auto view = std::make_shared<UIView>();
            view->translatesAutoresizingMaskIntoConstraints = false;
            content->addSubview(view);
            views[name] = view;
        }
    }

    void add(const std::vector<std::string>& formats, unsigned options = 0) {
        for (const auto& format : formats) {
            content->addConstraints(
                NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
        }
        content->layoutIfNeeded();
    }

    UIViewPtr content;
    std::map<std::string, UIViewPtr> views;
    std::map<std::string, double> metrics;
};

}  // namespace

TEST_F(VisualFormat, EdgesSpacingsSizesAndViewReferences) {
    struct Case {
        std::vector<std::string> formats;
        std::map<std::string, CGRect> frames;
    };
    const Case cases[] = {
        {{"|-10-[a(300)]", "V:|-18-[a(20)]"}, {{"a", CGRectMake(10, 18, 300, 20)}}},
        {{"|[a]|", "V:[a(1)]|"}, {{"a", CGRectMake(0, 99, 320, 1)}}},
        {{"H:|[a][b(==a)]|", "V:|[a]|", "V:|[b]|"},
         {{"a", CGRectMake(0, 0, 160, 100)}, {"b", CGRectMake(160, 0, 160, 100)}}},
        {{"|-[a]-[b(100)]-|", "V:|-[a(10)]", "V:[b(10)]-|"},
         {{"a", CGRectMake(20, 20, 172, 10)}, {"b", CGRectMake(200, 70, 100, 10)}}},
        {{"|-10-[a(==b)]-(>=5)-[b(>=80,<=60@750)]-10-|", "V:|[a(5)]", "V:|[b(5)]"},
         {{"a", CGRectMake(10, 0, 80, 5)}, {"b", CGRectMake(230, 0, 80, 5)}}},
        {{" | - 10 - [ a ( 30 ) ] ", "V: | [ a ( 5 ) ]"}, {{"a", CGRectMake(10, 0, 30, 5)}}},
    };
    for (const auto& c : cases) {
        SetUp();
        add(c.formats);
        for (const auto& [name, frame] : c.frames) {
            EXPECT_EQ(views[name]->frame(), frame) << c.formats[0] << " / " << name;
        }
    }
}

TEST_F(VisualFormat, MetricsAndAlignmentOptions) {
    metrics = {{"titleHeight", 20}, {"gap", 5}};
    add({"|-15-[a]-10-|", "[b(12)]-gap-[c]-10-|"});
    add({"V:|-10-[a(titleHeight)]-(>=0)-[b(10)]-11-|"}, NSLayoutFormatAlignAllLeft);
    add({"[b]-gap-[c]"}, NSLayoutFormatAlignAllTop | NSLayoutFormatAlignAllBottom);
    EXPECT_EQ(views["a"]->frame(), CGRectMake(15, 10, 295, 20));
    EXPECT_EQ(views["b"]->frame(), CGRectMake(15, 79, 12, 10));
    EXPECT_EQ(views["c"]->frame(), CGRectMake(32, 79, 278, 10));
}

TEST_F(VisualFormat, ConstraintsComeInactiveAndStayChangeable) {
    auto constraints = NSLayoutConstraint::constraintsWithVisualFormat("V:|-18-[a(20)]", 0, {}, views);
    ASSERT_EQ(constraints.size(), 2u);
    for (const auto& constraint : constraints) {
        EXPECT_FALSE(constraint->isActive());
    }
    add({"|[a]|"});
    content->addConstraints(constraints);
    content->layoutIfNeeded();
    EXPECT_EQ(views["a"]->frame(), CGRectMake(0, 18, 320, 20));
    for (const auto& constraint : constraints) {
        if (constraint->firstAttribute() == NSLayoutAttribute::Top) {
            constraint->setConstant(30);
        }
    }
    content->layoutIfNeeded();
    EXPECT_EQ(views["a"]->frame().origin.y, 30);
}

TEST_F(VisualFormat, UnreadableFormatsThrow) {
    auto orphan = std::make_shared<UIView>();
    views["orphan"] = orphan;
    metrics = {{"gap", 5}};
    for (const char* format : {"", "[a", "|-10-", "[a]-10-", "[a][nobody]", "[a(wide)]", "[a]-(b)-[c]",
                               "[orphan]|", "[a]]", "[a(>=)]", "V:[a]-gap"}) {
        EXPECT_THROW(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views), Exception)
            << format;
    }
}
