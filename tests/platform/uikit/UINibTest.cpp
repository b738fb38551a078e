/*
 * Checks that views are built from a nib by a builder function registered under a name, and that
 * the owner is handed its outlets during the build. The recording owner keeps what it is given, so
 * the test can compare it with the returned top-level views.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"

namespace {

class RecordingOwner : public UINibOwner {
  public:
    void setOutlet(const std::string& name, const UIViewPtr& view) override { outlets[name] = view; }
    std::map<std::string, UIViewPtr> outlets;
};

}  // namespace

TEST(UINib, BuildsAFreshSetOfViewsPerLoadAndConnectsTheOwner) {
    UINib::registerBuilder("NibTestBar", [](UINibOwner* owner) {
        auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
        auto label = std::make_shared<UILabel>();
        bar->addSubview(label);
        // A nib may be loaded without an owner, as the second load below does, so the builder has
        // to allow for null.
        if (owner) {
            owner->setOutlet("titleLabel", label);
        }
        return std::vector<UIViewPtr>{bar};
    });
    ASSERT_TRUE(UINib::hasNibNamed("NibTestBar"));

    RecordingOwner owner;
    auto first = loadNibNamed("NibTestBar", &owner);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->frame(), CGRectMake(0, 0, 320, 44));
    ASSERT_EQ(owner.outlets.count("titleLabel"), 1u);
    EXPECT_EQ(owner.outlets["titleLabel"]->superview(), first[0]);

    auto second = UINib::nibWithNibName("NibTestBar")->instantiateWithOwner(nullptr);
    ASSERT_EQ(second.size(), 1u);
    // Each load must run the builder again; sharing views would let one screen change another's.
    EXPECT_NE(second[0], first[0]);
}

TEST(UINib, AnUnknownNameLoadsNothing) {
    EXPECT_FALSE(UINib::hasNibNamed("NoSuchNib"));
    EXPECT_FALSE(UINib::nibWithNibName("NoSuchNib"));
    EXPECT_TRUE(loadNibNamed("NoSuchNib").empty());
}
