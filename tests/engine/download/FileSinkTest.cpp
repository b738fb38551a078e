// A single-file download's file written on the writer thread: pieces in a row are gathered and land
// in order, the backlog tells when the disk has caught up, and past a failed write nothing more is
// written, so the file holds only bytes in a row from its start (what a resume goes on from).

#include "engine/download/FileSink.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "engine/download/FileWorker.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string sinkBytes(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 7 + i / 4096) & 0xFF);
    return data;
}

class FileSinkTest : public ::testing::Test {
  protected:
    fs::path file() const { return home_.path() / "film.mp4.temp"; }
    void settle() {
        writer_.drain();
        loop_.restart();
        loop_.poll();
    }
    // The error the open was told of once the writer ran it; -1 when it was not told.
    int openSink(bool resume, std::function<void()> prepare = {}) {
        int told = -1;
        sink_.open(file().string(), resume, std::move(prepare), [&told](int error) { told = error; });
        settle();
        return told;
    }

    testing_support::TempHome home_{false};
    boost::asio::io_context loop_;
    logic::download::FileWorker writer_{loop_};
    logic::download::FileSink sink_{writer_};
};

TEST_F(FileSinkTest, PiecesLandInOrderAndTheBacklogEmptiesAsTheyDo) {
    testing_support::writeFile(file(), "kept:");
    ASSERT_EQ(openSink(true), 0);
    EXPECT_TRUE(sink_.isOpen());
    EXPECT_EQ(sink_.openedSize(), 5);
    // As a socket hands a body over: 10 KiB at a time, gathered to at least a chunk.
    constexpr size_t kRead = 10240;
    const size_t gathered = (logic::download::FileSink::kWriteChunk + kRead - 1) / kRead * kRead;
    const std::string body = sinkBytes(3 * gathered + 100, 1);
    std::promise<void> release;
    writer_.post([wait = release.get_future().share()] { wait.wait(); });
    for (size_t at = 0; at < body.size(); at += kRead)
        sink_.write(5 + static_cast<int64_t>(at), body.data() + at, std::min(kRead, body.size() - at));
    EXPECT_EQ(sink_.backlog(), static_cast<int64_t>(body.size()));
    // Three chunks went to the writer; the rest waits for more or for the close.
    EXPECT_EQ(sink_.pending(), 3);
    bool caughtUp = false;
    sink_.whenBacklogAtMost(static_cast<int64_t>(body.size()) / 2, [&] { caughtUp = true; });
    EXPECT_FALSE(caughtUp);
    release.set_value();
    settle();
    EXPECT_TRUE(caughtUp);
    bool done = false;
    sink_.close();
    sink_.whenDone([&] { done = true; });
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(sink_.backlog(), 0);
    EXPECT_EQ(testing_support::readFile(file()), "kept:" + body);
}

TEST_F(FileSinkTest, NothingIsWrittenPastAFailedWrite) {
    ASSERT_EQ(openSink(false), 0);
    int reported = 0;
    int reports = 0;
    sink_.onWriteFailed = [&](int error) {
        reported = error;
        ++reports;
    };
    const rlim_t limit = logic::download::FileSink::kWriteChunk + 1000;
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = limit;
    // Ignored, a write past the limit fails with EFBIG, as one on a full disk fails with ENOSPC.
    auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string body = sinkBytes(4 * logic::download::FileSink::kWriteChunk, 2);
    sink_.write(0, body.data(), body.size());
    // A write after the failed one, at an offset further on: it would leave a hole in the file.
    sink_.write(static_cast<int64_t>(body.size()) + 4096, "tail", 4);
    sink_.close();
    settle();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, EFBIG);
    const std::string kept = testing_support::readFile(file());
    EXPECT_EQ(kept.size(), limit);
    EXPECT_EQ(kept, body.substr(0, kept.size()));
}

// The file is made on the writer after what `prepare` does there (its folder); an open given up before
// the writer ran it is never told, and one that fails is told its error, the sink left closed.
TEST_F(FileSinkTest, OpensOnTheWriterAndTellsOnlyTheOpenStillWanted) {
    const fs::path folder = home_.path() / "made" / "on" / "writer";
    int told = -1;
    sink_.open((folder / "a.temp").string(), false, [&] { fs::create_directories(folder); },
               [&](int error) { told = error; });
    EXPECT_FALSE(sink_.isOpen());
    EXPECT_GT(sink_.pending(), 0);
    settle();
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(sink_.isOpen());
    EXPECT_TRUE(fs::exists(folder / "a.temp"));

    testing_support::writeFile(file(), "old bytes");
    told = -1;
    std::promise<void> release;
    writer_.post([wait = release.get_future().share()] { wait.wait(); });
    sink_.open(file().string(), false, {}, [&](int error) { told = error; });
    // Closed while the writer still holds the open: the file is emptied, but nobody is told.
    sink_.close();
    release.set_value();
    settle();
    EXPECT_EQ(told, -1);
    EXPECT_FALSE(sink_.isOpen());
    EXPECT_EQ(sink_.pending(), 0);

    told = -1;
    sink_.open((home_.path() / "missing" / "b.temp").string(), false, {}, [&](int error) { told = error; });
    settle();
    EXPECT_EQ(told, ENOENT);
    EXPECT_FALSE(sink_.isOpen());
}

}  // namespace
