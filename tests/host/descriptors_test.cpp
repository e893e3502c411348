// Writing to descriptors: every byte in order however the system splits the
// writes, and the system's reason kept when it refuses.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "spektrel_host_descriptors.hpp"

namespace {

extern "C" void IgnoreSignal(int) {}

// A pipe takes at most its buffer per call, and a signal caught without
// SA_RESTART ends a blocked write after part of it: the rest must follow.
TEST(WriteAllTest, EveryByteArrivesInOrderThroughAnInterruptedPipe) {
    struct sigaction action {}, previous {};
    action.sa_handler = IgnoreSignal;  // no SA_RESTART: the write returns early
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);

    std::atomic<bool> done{false};
    bool written = false;
    std::thread writer([&] {
        written = spektrel::host::WriteAll(ends[1], bytes.data(), bytes.size());
        ::close(ends[1]);
        done = true;
    });
    std::string received;
    char buffer[4096];
    for (int reads = 0;; ++reads) {
        if (reads % 16 == 0 && !done) ::pthread_kill(writer.native_handle(), SIGUSR1);
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        ASSERT_GE(got, 0);
        if (got == 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    writer.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == bytes) << "received " << received.size() << " of " << bytes.size() << " bytes";
}

// The caller names the reason in its message: errno must still be the write's.
TEST(WriteAllTest, RefusalLeavesTheSystemsReasonInErrno) {
    struct Case {
        const char* what;
        int descriptor;
        int error;
    };
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    const int closed = ends[1];
    for (const Case& c : {Case{"a full device", full, ENOSPC}, Case{"a closed descriptor", closed, EBADF}}) {
        errno = 0;
        EXPECT_FALSE(spektrel::host::WriteAll(c.descriptor, "abc", 3)) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    ::close(full);
    ::close(ends[0]);
}

}  // namespace
