#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "source/rtmfpstack/sources/stack_v1.h"

using namespace rtmfplib;
using namespace rtmfplib::stack_if;

namespace {

// Stands where the protocol machine goes: takes the tasks off its I/O service and reports as told.
class TestCore : public Core_Interface {
  public:
    boost::asio::io_context io;
    std::vector<std::unique_ptr<stack_async_op_task>> tasks;
    Interface_Task_Queue queue{
        io, [this](std::unique_ptr<stack_async_op_task> t) { tasks.push_back(std::move(t)); }};
    Interface_Notify_Queue* notifications = nullptr;
    std::function<rtmfpstack::Message*()> messages;
    bool* shutDown = nullptr;
    bool fail = false;
    int polls = 0;
    int statusAfter = -1;  // from this poll on, report status 5

    void init(Interface_Notify_Queue* n) override { notifications = n; }
    Interface_Task_Queue* get_task_q() override { return &queue; }
    void set_msg_alloc(std::function<rtmfpstack::Message*()> create) override {
        messages = std::move(create);
    }
    void shutdown() override {
        if (shutDown)
            *shutDown = true;
    }
    uint32_t poll(int* status) override {
        ++polls;
        if (fail)
            throw handler_t::handler_failure();
        if (statusAfter >= 0 && polls > statusAfter)
            *status = 5;
        io.restart();
        return static_cast<uint32_t>(io.poll());
    }
};

}  // namespace

TEST(RtmfpStackObject, RegistriesChooseTheNearestVersion) {
    uint32_t version = 1, generation = 1;
    int32_t kind = 0;
    // The stack's own core is there from the start as version 1.
    rtmfpstack* own = make_rtmfpstack(&version, &generation, &kind);
    ASSERT_NE(own, nullptr);
    release_rtmfpstack(own);

    static uint32_t lifeSeen = 0;
    register_core(1, 5, [](const impl::stack_settings& settings) {
        lifeSeen = settings.handshake_life;
        return std::make_unique<TestCore>();
    });
    version = 5;
    rtmfpstack* s = make_rtmfpstack(&version, &generation, &kind);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(version, 1u);  // the nearest interface
    EXPECT_EQ(lifeSeen, 95000u);
    release_rtmfpstack(s);
    impl::stack_settings quick;
    quick.handshake_life = 950;
    version = 5;
    release_rtmfpstack(make_rtmfpstack(&version, &generation, &kind, &quick));
    EXPECT_EQ(lifeSeen, 950u);

    struct Case {
        uint32_t version, generation;
        int32_t kind;
        bool made;
        uint32_t versionAfter, generationAfter;
        int32_t kindAfter;
    } cases[] = {
        {3, 1, 0, true, 1, 1, 0},
        {1, 2, 0, true, 1, 1, 0},
        {1, 1, 1, true, 1, 1, 0},
        {1, 1, 2, false, 1, 1, 2},
    };
    for (const auto& c : cases) {
        uint32_t v = c.version, g = c.generation;
        int32_t k = c.kind;
        rtmfpstack* made = make_rtmfpstack(&v, &g, &k);
        EXPECT_EQ(made != nullptr, c.made) << c.version << "/" << c.generation << "/" << c.kind;
        EXPECT_EQ(v, c.versionAfter);
        EXPECT_EQ(g, c.generationAfter);
        EXPECT_EQ(k, c.kindAfter);
        release_rtmfpstack(made);
    }
}

TEST(RtmfpStackObject, PollStopRestartAndFailures) {
    auto core = std::make_unique<TestCore>();
    TestCore* c = core.get();
    bool shutDown = false;
    c->shutDown = &shutDown;
    {
        stack_if::st::v1 stack(std::move(core));
        // A session made through the stack reaches the core as a task at the next step.
        auto* s = stack.create_session();
        struct : rtmfpstack_events {
            bool on_accept(const stack_address*, const uint8_t*, rtmfpstack::Session*) override {
                return false;
            }
            void on_connect(int32_t code) override { connects.push_back(code); }
            void on_close(int32_t) override {}
            void on_flow_closed(int32_t, uint64_t) override {}
            void on_flow_open(uint64_t, const uint32_t*) override {}
            void on_message(uint64_t, rtmfpstack::Message* m, uint32_t) override { m->release(); }
            void on_written(uint64_t, uint32_t) override {}
            std::vector<int32_t> connects;
        } listener;
        s->set_listener(&listener);
        ASSERT_EQ(s->connect("rtmfp://127.0.0.1/app"), 0);
        int status = -1;
        EXPECT_EQ(stack.poll(&status), 1u);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(c->tasks.size(), 1u);
        auto& conn = static_cast<stacktask_conn&>(*c->tasks[0]);

        auto n = std::make_unique<stacknotify_sessconn>();
        n->session = conn.session;
        n->session_id = conn.session_id;
        c->notifications->push(std::move(n));
        stack.stop();
        EXPECT_EQ(stack.poll(&status), 0u);
        EXPECT_EQ(status, 4);
        EXPECT_TRUE(listener.connects.empty());
        stack.restart();
        EXPECT_EQ(stack.poll(&status), 1u);
        EXPECT_EQ(listener.connects, (std::vector<int32_t>{0}));
        EXPECT_TRUE(s->is_open());

        c->fail = true;
        EXPECT_EQ(stack.poll(&status), 0u);
        EXPECT_EQ(status, 14);
        c->fail = false;

        rtmfpstack::Message* m = c->messages();
        EXPECT_EQ(m->size(), 0u);
        m->release();
        s->release();
    }
    EXPECT_TRUE(shutDown);
}

TEST(RtmfpStackObject, RunWaitsLongerWhileIdle) {
    auto core = std::make_unique<TestCore>();
    core->statusAfter = 10;
    stack_if::st::v1 stack(std::move(core));
    std::vector<int> waits;
    stack.sleep = [&](int ms) { waits.push_back(ms); };
    int status = 0;
    EXPECT_EQ(stack.run(&status), 0u);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(waits, (std::vector<int>{0, 1, 1, 1, 5, 5, 5, 5, 50, 50}));
}
