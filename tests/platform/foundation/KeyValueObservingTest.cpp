/*
 * Tests key-value observing at two levels, using a small object with one integer property. The
 * first tests register blocks directly on the object and check which changes are told, with which
 * values, and when an observer stops hearing them. The last test uses the helper functions that
 * wrap an observation in a disposable. In both, a change is told only when the setter reports it,
 * so a write that bypasses the report goes unseen.
 */
#include "platform/foundation/KeyValueObservation.h"
#include "platform/foundation/KeyValueObserving.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An observable object with one property, written through its setter or directly.
class Player : public KeyValueObserving {
  public:
    // The old value has to be read before it is overwritten, and the report comes last, so an
    // observer that reads the property sees the new value.
    void setVolume(int volume) {
        int old = volume_;
        volume_ = volume;
        didSetValue("volume", old, volume);
    }
    // Writes without reporting, which lets the tests show that observers hear reports and not
    // changes of the field.
    void setVolumeQuietly(int volume) { volume_ = volume; }

  protected:
    // Supplies the current value when an observer asks for an initial call; an unknown key gives
    // an empty value.
    std::any valueForKey(const std::string& keyPath) const override {
        return keyPath == "volume" ? std::any(volume_) : std::any();
    }

  private:
    int volume_ = 3;
};

// Writes a change as old>new, with a dash for a value that wasn't delivered: going from 3 to 5
// reads "3>5", or "->5" without the old option. Values that are present must be int, or the cast
// throws.
std::string describe(const KeyValueChange& change) {
    auto text = [](const std::any& value) {
        return value.has_value() ? std::to_string(std::any_cast<int>(value)) : std::string("-");
    };
    return (change.initial ? "initial " : "") + text(change.oldValue) + ">" + text(change.newValue);
}

TEST(KeyValueObservingTest, EverySetterCallIsToldWithTheValuesAskedFor) {
    Player player;
    std::vector<std::string> both, onlyNew, initial;
    // These observers are registered without an owner object, and each registration stands for
    // itself, even on the same key.
    player.addObserver({}, "volume", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                       [&](const KeyValueChange& change) { both.push_back(describe(change)); });
    player.addObserver({}, "volume", NSKeyValueObservingOptionNew,
                       [&](const KeyValueChange& change) { onlyNew.push_back(describe(change)); });
    // The initial option calls the block during registration, with the current 3 and no old value.
    player.addObserver({}, "volume", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial,
                       [&](const KeyValueChange& change) { initial.push_back(describe(change)); });
    player.addObserver({}, "muted", NSKeyValueObservingOptionNew,
                       [&](const KeyValueChange&) { ADD_FAILURE() << "other key told"; });

    player.setVolume(5);
    player.setVolume(5);  // the same value again is still a setter call
    player.setVolumeQuietly(9);

    // The 9 appears in none of the lists, as the quiet write made no report.
    EXPECT_EQ(both, (std::vector<std::string>{"3>5", "5>5"}));
    EXPECT_EQ(onlyNew, (std::vector<std::string>{"->5", "->5"}));
    EXPECT_EQ(initial, (std::vector<std::string>{"initial ->3", "->5", "->5"}));
}

TEST(KeyValueObservingTest, RemovalByTokenByObserverAndByTheObserverGoingAway) {
    Player player;
    auto owner = std::make_shared<int>(0);
    auto shortLived = std::make_shared<int>(0);
    int byToken = 0, byOwner = 0, lapsed = 0;
    auto token = player.addObserver({}, "volume", 0, [&](const KeyValueChange&) { ++byToken; });
    player.addObserver(owner, "volume", 0, [&](const KeyValueChange&) { ++byOwner; });
    player.addObserver(shortLived, "volume", 0, [&](const KeyValueChange&) { ++lapsed; });
    player.setVolume(1);
    EXPECT_EQ(player.observationCount("volume"), 3u);

    player.removeObserver(token);
    // The registration doesn't keep its observer alive, so dropping this last reference ends it:
    // the block has run once, for volume 1.
    shortLived.reset();
    player.setVolume(2);
    // Names another key, so the volume observation stays. The owner hears 1, 2 and 3, and misses 4
    // only after the removal without a key.
    player.removeObserver(owner.get(), "other");
    player.setVolume(3);
    player.removeObserver(owner.get());
    player.setVolume(4);

    EXPECT_EQ(byToken, 1);
    EXPECT_EQ(byOwner, 3);
    EXPECT_EQ(lapsed, 1);
    EXPECT_EQ(player.observationCount("volume"), 0u);
}

TEST(KeyValueObservingTest, AnObserverRemovedDuringAChangeIsNotToldAnyMore) {
    Player player;
    std::vector<std::string> heard;
    // Captured by reference in the first block, because the token exists only once the second
    // observer has been registered.
    KeyValueObserving::Token second = 0;
    player.addObserver({}, "volume", 0, [&](const KeyValueChange&) {
        heard.push_back("first");
        player.removeObserver(second);
        // An observer added during a change must wait for the next one, so "late" isn't heard
        // here.
        player.addObserver({}, "volume", 0, [&](const KeyValueChange&) { heard.push_back("late"); });
    });
    second = player.addObserver({}, "volume", 0, [&](const KeyValueChange&) { heard.push_back("second"); });
    player.setVolume(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

}  // namespace

TEST(KeyValueObservationTest, StreamsTheCurrentValueThenChangesUntilDisposed) {
    auto player = std::make_shared<Player>();
    std::vector<int> values;
    std::vector<std::string> pairs;
    // The wrapper passes on the current 3 at once and then both setter calls, so the list reads 3,
    // 5, 5.
    auto plain =
        observeValue<int>(player, "volume", [&values](const int& value) { values.push_back(value); });
    // The block receives the new value first and the old one second; the first call has no old
    // value.
    auto withOld = observeValueAndOld(player, "volume", [&pairs](const std::any& value, const std::any& old) {
        pairs.push_back((old.has_value() ? std::to_string(std::any_cast<int>(old)) : std::string("-")) + ">" +
                        std::to_string(std::any_cast<int>(value)));
    });
    player->setVolume(5);
    player->setVolume(5);
    player->setVolumeQuietly(9);
    EXPECT_EQ(values, (std::vector<int>{3, 5, 5}));
    EXPECT_EQ(pairs, (std::vector<std::string>{"->3", "3>5", "5>5"}));

    // A compound disposable stops everything in it, and what joins it later at once.
    auto bag = std::make_shared<CompoundDisposable>();
    bag->addDisposable(plain);
    bag->addDisposable(withOld);
    bag->dispose();
    EXPECT_TRUE(plain->isDisposed());
    player->setVolume(7);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(pairs.size(), 3u);
    // Disposing also takes the registrations off the object; it doesn't merely silence the blocks.
    EXPECT_EQ(player->observationCount("volume"), 0u);
    int late = 0;
    auto another = observeValue(player, "volume", [&late](const std::any&) { ++late; });
    // The bag is already disposed, so it disposes the newcomer on arrival. The single count comes
    // from the initial value and not from volume 8.
    bag->addDisposable(another);
    EXPECT_TRUE(another->isDisposed());
    player->setVolume(8);
    EXPECT_EQ(late, 1);

    // Disposing after the object is gone is harmless; a disposable runs its action once.
    auto last = observeValue(player, "volume", [](const std::any&) {});
    player.reset();
    last->dispose();
    int runs = 0;
    Disposable once([&runs] { ++runs; });
    once.dispose();
    once.dispose();
    EXPECT_EQ(runs, 1);
}
