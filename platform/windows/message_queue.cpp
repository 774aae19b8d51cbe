/*
 * Keeps the open window handles and a FIFO of posted messages under one mutex. Post queues only
 * for open windows, and Take pops the oldest.
 */
#include "platform/windows/message_queue.h"

namespace qx::wm {

void MessageQueue::Open(HWND hwnd) {
    std::lock_guard lock(mutex_);
    open_.insert(hwnd);
}

void MessageQueue::Close(HWND hwnd) {
    std::lock_guard lock(mutex_);
    open_.erase(hwnd);
}

bool MessageQueue::Post(PostedMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (!open_.count(message.hwnd)) return false;
        queue_.push_back(std::move(message));
    }
    // The waker runs after the lock is released. A post from the owner thread needs no wake.
    if (std::this_thread::get_id() != ownerThread_.load() && waker_) waker_();
    return true;
}

std::optional<PostedMessage> MessageQueue::Take() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    PostedMessage m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

}  // namespace qx::wm
