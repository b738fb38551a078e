// The component base and composite: size requests reach the components in the order they were added,
// depth first.
#include <gtest/gtest.h>

#include "Scenes/Player/Legacy/QVPlayerComposite.h"

namespace {

// A leaf that writes its name and the request into a shared log.
class LoggingComponent : public QVBaseComponent {
  public:
    // The log is borrowed, not owned, so the vector must outlive the component. The tests declare
    // it before the components, which makes it the last to be destroyed.
    LoggingComponent(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void remakeForFullSize() override { log_->push_back(name_ + ":full"); }
    void remakeForHalfSize() override { log_->push_back(name_ + ":half"); }

  private:
    std::string name_;
    std::vector<std::string>* log_;
};

}  // namespace

// The tree is outer(a, inner(b, c), d). The inner composite is already in the outer one when b and
// c are added, so this also shows that a composite's later additions are reached through its
// parent.
TEST(LegacyComponents, RequestsGoDepthFirstInTheOrderOfAdding) {
    std::vector<std::string> log;
    auto outer = std::make_shared<QVPlayerComposite>();
    auto inner = std::make_shared<QVPlayerComposite>();
    auto a = std::make_shared<LoggingComponent>("a", &log);
    auto b = std::make_shared<LoggingComponent>("b", &log);
    auto c = std::make_shared<LoggingComponent>("c", &log);
    outer->addComponent(a);
    outer->addComponent(inner);
    inner->addComponent(b);
    inner->addComponent(c);
    auto last = std::make_shared<LoggingComponent>("d", &log);
    outer->addComponent(last);

    outer->remakeForFullSize();
    EXPECT_EQ(log, (std::vector<std::string>{"a:full", "b:full", "c:full", "d:full"}));
    // Cleared so that the second comparison sees the half-size requests alone.
    log.clear();
    outer->remakeForHalfSize();
    EXPECT_EQ(log, (std::vector<std::string>{"a:half", "b:half", "c:half", "d:half"}));
    // The last subview is the frontmost, so the component added last lies on top.
    EXPECT_EQ(outer->subviews().back(), last);
}

// The component list and the view tree treat a repeat differently. The list keeps both entries, so
// one request reaches a twice (a, b, a), while a view can be in its parent just once, so the
// second addition moves it to the front and two subviews remain.
TEST(LegacyComponents, AddingTwiceListsTwiceAndMovesToTheFront) {
    std::vector<std::string> log;
    auto composite = std::make_shared<QVPlayerComposite>();
    auto a = std::make_shared<LoggingComponent>("a", &log);
    auto b = std::make_shared<LoggingComponent>("b", &log);
    composite->addComponent(a);
    composite->addComponent(b);
    composite->addComponent(a);
    composite->remakeForFullSize();
    EXPECT_EQ(log, (std::vector<std::string>{"a:full", "b:full", "a:full"}));
    EXPECT_EQ(composite->subviews().back(), a);
    EXPECT_EQ(composite->subviews().size(), 2u);
}

// The base class accepts a child but neither shows it nor passes requests on to it, which is why
// the log stays empty. Keeping and forwarding children is the composite's part.
TEST(LegacyComponents, APlainComponentKeepsNothingAndAnEmptyCompositeIgnoresRequests) {
    std::vector<std::string> log;
    auto plain = std::make_shared<QVBaseComponent>();
    auto child = std::make_shared<LoggingComponent>("a", &log);
    plain->addComponent(child);
    EXPECT_TRUE(plain->subviews().empty());
    plain->remakeForFullSize();
    EXPECT_TRUE(log.empty());

    auto empty = std::make_shared<QVPlayerComposite>();
    empty->remakeForFullSize();
    empty->remakeForHalfSize();
    EXPECT_TRUE(empty->subviews().empty());
}
