// What a sequence of set-up steps has done, as the actions that undo it: each step
// that succeeds pushes its undo, and unwinding runs them last first. A failed start-up
// unwinds what came before the failure; closing unwinds everything.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace qx {

class UndoStack {
public:
    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    ~UndoStack() { Unwind(); }

    void Push(std::function<void()> undo) { undos_.push_back(std::move(undo)); }
    void Unwind() {
        while (!undos_.empty()) {
            const std::function<void()> undo = std::move(undos_.back());
            undos_.pop_back();
            undo();
        }
    }

private:
    std::vector<std::function<void()>> undos_;
};

}  // namespace qx
