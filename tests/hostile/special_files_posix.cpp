// Special files where receiver.ini should be, on POSIX systems: a load
// must not wait for a writer that may never come.
#include "support/library.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace {

using qeltest::SharedLibrary;
using qeltest::TempDir;

TEST(SpecialFileTest, FifoInPlaceOfTheFileLoadsNothingAndDoesNotWait) {
    const qeltest::Library& lib = SharedLibrary();
    TempDir dir;
    const std::string fifo = qeltest::Narrow(dir.path() / "receiver.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    auto load = std::async(std::launch::async, [&] { return lib.InitializeFrom(dir.path()); });
    if (load.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        // Open and close the other end, so that the waiting load ends and
        // the test with it.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
        ADD_FAILURE() << "qel_Initialize waited for a writer to the FIFO";
    }
    EXPECT_EQ(load.get(), 1);
    QelCursor cursor = nullptr;
    ReceiverEntry r;
    EXPECT_EQ(lib.GetNextReceiverEntry(&cursor, &r, 1), QEL_NOT_FOUND);
    lib.Free();
}

}  // namespace
