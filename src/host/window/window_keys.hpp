// The keys typed into the preview window, as PC key codes, for the program's keyboard: the
// window's thread puts them in, the program's thread takes them out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <vector>

namespace host::window {

class WindowKeys {
public:
    void push(const std::vector<int>& codes);
    bool waiting();
    // The first code waiting; call only when one is.
    int take();
    // Waits at most `longest` for a code; true when one is waiting.
    bool wait(std::chrono::milliseconds longest);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<int> codes_;
};

}  // namespace host::window
