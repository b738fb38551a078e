// The stage machinery of the stack core: queues, pools, the per-record loop and its failure rules.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "source/rtmfpstack/include/rtmfp_handlers_core.h"
#include "source/rtmfpstack/sources/log_sink.h"

using namespace rtmfplib;
using namespace rtmfplib::handler_t;
using rtmfplib::impl::cache_queue;
using rtmfplib::impl::single_element_queue_t;

namespace {

struct Num {
    int v = 0;
};

struct bad_number : handler_failure {
    const char* what() const noexcept override { return "bad number"; }
};

struct Lines : simple_sink {
    std::vector<std::pair<int, std::string>> lines;
    void log(int level, const char* text, size_t length) override {
        std::string t(text, length);
        if (t.find("handler error") != std::string::npos)
            lines.emplace_back(level, t.substr(t.find("] ") + 2));
    }
};

// Doubles each number into its output; 13 fails the task, 99 leaves with an exception that is not a
// task failure, 7 is kept by the stage, a negative number is pushed back into its own input once.
struct Doubler : handler_core<> {
    explicit Doubler(cache_queue<Num>& in) : q(in) {
        outputs(out);
        input.bind(
            in, [this](Num* n) { return handle(n); }, after_each());
    }
    int handle(Num* n) {
        seen.push_back(n->v);
        if (n->v == 13)
            throw bad_number();
        if (n->v == 99)
            throw std::runtime_error("not a task failure");
        if (n->v == 7) {
            kept.push_back(n);
            return 0;
        }
        if (n->v < 0) {
            Num* again = q.request();
            again->v = -n->v;
            q.push(again);
            // The loop already runs: this returns at once and the record is taken later in the same run.
            EXPECT_EQ(input.process_all(), 0);
        }
        Num* o = out.request();
        o->v = n->v * 2;
        out.push(o);
        return 1;
    }
    cache_queue<Num>& q;
    stage_input<Num> input;
    output_port<Num> out;
    std::vector<int> seen;
    std::vector<Num*> kept;
};

// Collects what reaches it; the end of the pipeline.
struct Sink : handler_core<policies::out_terminal> {
    explicit Sink(cache_queue<Num>& in) {
        input.bind(
            in,
            [this](Num* n) {
                got.push_back(n->v);
                return 1;
            },
            after_each());
    }
    stage_input<Num> input;
    std::vector<int> got;
};

struct Pipeline {
    Pipeline() : doubler(in), sink(out) { wire(doubler.out, out, sink.input); }
    void feed(std::initializer_list<int> values) {
        for (int v : values) {
            Num* n = in.request();
            n->v = v;
            in.push(n);
        }
    }
    cache_queue<Num> in, out;
    Doubler doubler;
    Sink sink;
};

}  // namespace

TEST(RtmfpHandlerFramework, RecordsFlowDepthFirstAndGoBackToTheirPools) {
    Pipeline p;
    EXPECT_EQ(p.doubler.input.process_all(), 0);
    EXPECT_TRUE(p.sink.got.empty());

    p.feed({1, -2, 3});
    EXPECT_EQ(p.doubler.input.process_all(), 4);
    // Each record reached the sink before the next was taken; the record pushed back into the running
    // input came after those already queued.
    EXPECT_EQ(p.doubler.seen, (std::vector<int>{1, -2, 3, 2}));
    EXPECT_EQ(p.sink.got, (std::vector<int>{2, -4, 6, 4}));
    EXPECT_FALSE(p.doubler.input.busy());
    // A record handled is back in its pool before the next is requested, so few records serve many.
    EXPECT_EQ(p.in.pool().free_count(), 3u);
    EXPECT_EQ(p.out.pool().free_count(), 1u);

    // A kept record does not come back: the next request takes another one.
    p.feed({7});
    p.doubler.input.process_one();
    ASSERT_EQ(p.doubler.kept.size(), 1u);
    EXPECT_EQ(p.in.pool().free_count(), 2u);
    Num* other = p.in.request();
    EXPECT_NE(other, p.doubler.kept.front());
    p.in.recycle(other);
    p.in.recycle(p.doubler.kept.front());
}

TEST(RtmfpHandlerFramework, FailuresOfOneTask) {
    Lines lines;
    install_log_sink(&lines);
    {
        // No exception port: logged once, recycled, and the output triggers still fire.
        Pipeline p;
        p.feed({5, 13, 6});
        Num* leftover = p.out.request();
        leftover->v = 100;
        p.out.push(leftover);
        p.doubler.input.process_all();
        EXPECT_EQ(p.sink.got, (std::vector<int>{100, 10, 12}));
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_EQ(lines.lines[0], std::make_pair(1, std::string("Catch handler error, reason: bad number")));
        EXPECT_EQ(p.in.pool().free_count(), 3u);
    }
    lines.lines.clear();
    {
        // An exception port: the failed record goes there at once, without a log line.
        Pipeline p;
        cache_queue<Num> failed;
        Sink rescue(failed);
        wire(p.doubler.input.exception, failed, rescue.input);
        p.feed({13, 4});
        p.doubler.input.process_all();
        EXPECT_EQ(rescue.got, std::vector<int>{13});
        EXPECT_EQ(p.sink.got, std::vector<int>{8});
        EXPECT_TRUE(lines.lines.empty());
    }
    {
        // An exception that is not a task failure leaves the loop; the input is usable again and the
        // record is not recycled.
        Pipeline p;
        Num* escaping = p.in.request();
        escaping->v = 99;
        p.in.push(escaping);
        p.feed({1});
        EXPECT_THROW(p.doubler.input.process_all(), std::runtime_error);
        EXPECT_FALSE(p.doubler.input.busy());
        EXPECT_EQ(p.in.pool().free_count(), 0u);
        EXPECT_EQ(p.doubler.input.process_all(), 1);
        EXPECT_EQ(p.sink.got, std::vector<int>{2});
        p.in.recycle(escaping);
    }
    remove_log_sink(&lines);
}

TEST(RtmfpHandlerFramework, FifoCompactsPastItsThresholdAndKeepsOrder) {
    impl::queue_st::cache_queue_singlethread_t<Num> fifo;
    std::vector<Num> records(10242);
    for (size_t i = 0; i < 10241; ++i)
        fifo.append(&records[i]);
    EXPECT_EQ(fifo.stored(), 10241u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fifo.take(), &records[i]);
    // Past the threshold the taken entries are dropped.
    fifo.append(&records[10241]);
    EXPECT_EQ(fifo.stored(), 10237u);
    for (size_t i = 5; i < records.size(); ++i)
        ASSERT_EQ(fifo.take(), &records[i]);
    EXPECT_TRUE(fifo.empty());
    EXPECT_EQ(fifo.stored(), 0u);
}

TEST(RtmfpHandlerFramework, PoolsAndOneTaskQueues) {
    impl::queue_st::cache_queue_alloc_singlethread_t<Num> pool;
    Num* made = pool.request();
    made->v = 42;
    pool.recycle(made);
    Num* again = pool.request();
    EXPECT_EQ(again, made);
    EXPECT_EQ(again->v, 0);
    pool.recycle(again);

    single_element_queue_t<Num> one;
    Num* r = one.request();
    // The one record is out: a second request fails that task only.
    EXPECT_THROW(one.request(), handler_failure);
    one.push(r);
    EXPECT_THROW(one.push(r), queue::queue_overflow);
    EXPECT_EQ(one.take(), r);
    EXPECT_TRUE(one.empty());
    Num stranger;
    one.recycle(&stranger);  // refused and logged, the record stays out
    EXPECT_THROW(one.request(), handler_failure);
    one.recycle(r);
    EXPECT_EQ(one.request(), r);
    one.recycle(r);

    impl::cache_single_element_queue_t<Num> slot;
    slot.push(slot.request());
    Num* second = slot.request();
    EXPECT_THROW(slot.push(second), queue::queue_overflow);
    slot.recycle(second);
}
