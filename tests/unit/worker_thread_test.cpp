// Worker threads start with the stop signals blocked, so that those reach the main
// thread; the thread that starts one keeps its own mask.
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>

#include "machine/worker_thread.hpp"

namespace {

sigset_t current_mask()
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

TEST(WorkerThread, StartsWithTheStopSignalsBlockedAndFaultsOpen)
{
    const sigset_t before = current_mask();
    sigset_t seen{};
    std::thread worker = machine::start_worker([&seen](int) { seen = current_mask(); }, 0);
    worker.join();
    for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGWINCH, SIGRTMIN}) {
        EXPECT_EQ(sigismember(&seen, signo), 1) << signo;
    }
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        EXPECT_EQ(sigismember(&seen, fault), 0) << fault;
    }
    const sigset_t after = current_mask();
    for (int signo = 1; signo < SIGRTMAX; ++signo) {
        EXPECT_EQ(sigismember(&after, signo), sigismember(&before, signo)) << signo;
    }
}

}  // namespace
