/*
 * A queue under one mutex, with a condition variable that wakes a waiting reader.
 */
#include "host/window/window_keys.hpp"

namespace host::window {

void WindowKeys::push(const std::vector<int>& codes)
{
    if (codes.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // One lock covers the whole insertion, so the two codes of an extended key stay adjacent.
        codes_.insert(codes_.end(), codes.begin(), codes.end());
    }
    arrived_.notify_all();
}

bool WindowKeys::waiting()
{
    std::lock_guard lock(mutex_);
    return !codes_.empty();
}

int WindowKeys::take()
{
    // front() on an empty deque is undefined, hence the need to check first.
    std::lock_guard lock(mutex_);
    int code = codes_.front();
    codes_.pop_front();
    return code;
}

bool WindowKeys::wait(std::chrono::milliseconds longest)
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, longest, [this] { return !codes_.empty(); });
}

}  // namespace host::window
