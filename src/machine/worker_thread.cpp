/*
 * Swaps the calling thread's signal mask on construction and puts the earlier one back on
 * destruction.
 */
#include "machine/worker_thread.hpp"

#include <pthread.h>

namespace machine {

SignalsHeldBack::SignalsHeldBack()
{
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        sigdelset(&blocked, fault);
    }
    // Saving the old mask lets nested holders unwind correctly.
    pthread_sigmask(SIG_BLOCK, &blocked, &before_);
}

SignalsHeldBack::~SignalsHeldBack()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace machine
