// The posted-message queue of the user-interface thread. Any thread may post; only
// windows that are open take messages, so a message posted to a window that has gone
// (a worker that finishes late) is refused, and one still queued when its window goes
// is dropped when its turn comes. A post from another thread calls the waker, so a
// sleeping loop looks at the queue.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "platform/windows/messages.h"

namespace qx::wm {

struct PostedMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> prelude;  // runs just before dispatch, only to a live window
};

class MessageQueue {
public:
    explicit MessageQueue(std::function<void()> waker) : waker_(std::move(waker)) {}

    // The thread that takes messages; posts from any other thread wake it.
    void SetOwnerThread(std::thread::id thread) { ownerThread_.store(thread); }
    // Windows that may receive messages from now on, and no longer.
    void Open(HWND hwnd);
    void Close(HWND hwnd);

    // False when the window is not open; the message (and its prelude) is then dropped.
    bool Post(PostedMessage message);
    // The oldest message, if any. Its window may have closed since it was posted.
    std::optional<PostedMessage> Take();

private:
    std::function<void()> waker_;
    std::atomic<std::thread::id> ownerThread_{};
    mutable std::mutex mutex_;
    std::deque<PostedMessage> queue_;     // guarded by mutex_
    std::unordered_set<HWND> open_;       // guarded by mutex_
};

}  // namespace qx::wm
