/*
 * Replays a test's script of input items and keeps what the program last presented, so tests can
 * drive the program and check the screen it drew. Builder calls queue items through Push, which
 * stamps each with the pending Early and AtTime modifiers and clears them. Poll and Wait hand out
 * a pending Wake first, then Early items. Wait then reports a passed deadline, moves the virtual
 * clock to the next item's time in NextItem, or, once the script is empty, idles in Idle. Deliver
 * pops each item and resolves checks, cross-thread waits and text-aimed clicks. The wake flag and
 * counters are shared with other threads under wake_mutex_.
 */
#include "platform/testing/headless_backend.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "platform/strings/cp932.h"

namespace qx {

namespace {

// How much virtual time an exhausted script lets a program with running timers idle
// before the fallback answers start.
constexpr std::uint64_t kIdleBudgetMs = 10 * 60 * 1000;
// A real-time bound: AwaitWake blocks on the condition variable for at most this long, whatever
// the virtual clock says.
constexpr auto kAwaitWakeLimit = std::chrono::seconds(10);

// The lead byte gives the length. For example, 0xC3 0xA9 has 0xC3 >> 5 == 6, so two bytes: c =
// 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut short by the end of the string yields
// U+FFFD and moves on by one byte.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        if (i + static_cast<std::size_t>(n) > s.size()) n = 1, c = 0xFFFD;
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

InputEvent EventOf(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

}  // namespace

// The fallback answer defaults to Esc until SetFallback replaces it.
HeadlessBackend::HeadlessBackend(int columns, int rows) : columns_(columns), rows_(rows), screen_(columns, rows) {
    fallback_.kind = InputEvent::Kind::Key;
    fallback_.key.key = Key::Escape;
}

void HeadlessBackend::Present(const ScreenBuffer& screen, Cursor cursor) {
    screen_ = screen;
    cursor_ = cursor;
    ++presents_;
}

std::uint64_t HeadlessBackend::Now() const { return CurrentClock().NowMs(); }

// A virtual clock jumps straight to `ms`; a real clock is slept up to it. A time at or before now
// returns at once.
void HeadlessBackend::AdvanceTo(std::uint64_t ms) {
    Clock& clock = CurrentClock();
    if (auto* v = dynamic_cast<VirtualClock*>(&clock)) {
        v->AdvanceTo(ms);
    } else {
        const std::uint64_t now = clock.NowMs();
        if (ms > now) std::this_thread::sleep_for(std::chrono::milliseconds(ms - now));
    }
}

// Clears the flag under the lock, so several Wake calls before one take give a single Wake event.
std::optional<InputEvent> HeadlessBackend::TakeWake() {
    std::lock_guard lock(wake_mutex_);
    if (!woken_) return std::nullopt;
    woken_ = false;
    return EventOf(InputEvent::Kind::Wake);
}

// Hands out only Early items; every other item waits for Wait, as typed-ahead input would.
std::optional<InputEvent> HeadlessBackend::Poll() {
    ++waits_;
    if (std::optional<InputEvent> wake = TakeWake()) return wake;
    if (script_.empty() || !script_.front().early) return std::nullopt;
    return Deliver(std::move(script_.front()));
}

// Early items go out even past the deadline; only after them is a passed deadline a Timeout.
InputEvent HeadlessBackend::Wait(std::optional<std::uint64_t> deadline) {
    ++waits_;
    if (std::optional<InputEvent> wake = TakeWake()) return *wake;
    if (!script_.empty() && script_.front().early) return Deliver(std::move(script_.front()));
    if (deadline && *deadline <= Now()) return EventOf(InputEvent::Kind::Timeout);
    return script_.empty() ? Idle(deadline) : NextItem(deadline);
}

// Any scripted item restarts Idle's budget. Example: item at 5000 ms, now 1000, deadline 3000: the
// clock moves to 3000 and a Timeout is returned with the item kept. A later Wait with no earlier
// deadline moves the clock to 5000 and delivers it.
InputEvent HeadlessBackend::NextItem(std::optional<std::uint64_t> deadline) {
    idle_since_.reset();
    const std::optional<std::uint64_t> at = script_.front().at;
    if (at && *at > Now()) {
        if (deadline && *deadline < *at) {
            AdvanceTo(*deadline);
            return EventOf(InputEvent::Kind::Timeout);
        }
        AdvanceTo(*at);
    }
    return Deliver(std::move(script_.front()));
}

InputEvent HeadlessBackend::Deliver(Item item) {
    script_.pop_front();
    switch (item.kind) {
        case ItemKind::Check:
            if (item.check) item.check();
            return EventOf(InputEvent::Kind::Wake);  // let the program look at its queue again
        case ItemKind::AwaitWake: {
            std::unique_lock lock(wake_mutex_);
            // Waits for at least one Wake since the last AwaitWake. On success or timeout it
            // catches up the count and clears woken_, so that Wake is not also reported again by
            // TakeWake.
            if (!wake_cv_.wait_for(lock, kAwaitWakeLimit, [this] { return wakes_ > wakes_awaited_; })) {
                ADD_FAILURE() << "no message was posted from another thread";
            }
            wakes_awaited_ = wakes_;
            woken_ = false;
            return EventOf(InputEvent::Kind::Wake);
        }
        case ItemKind::Input:
            break;
    }
    // The text is looked up on the screen as it is at delivery. If it is missing, the test fails
    // but the event still goes out at its scripted coordinates.
    if (!item.find_text.empty()) {
        const auto at = Find(item.find_text);
        EXPECT_TRUE(at.has_value()) << "not on the screen: " << item.find_text;
        if (at) {
            item.event.mouse.x = at->first;
            item.event.mouse.y = at->second;
        }
    }
    // The new size rides in mouse.x/y and takes effect only now, so Columns/Rows change together
    // with the program seeing the event.
    if (item.event.kind == InputEvent::Kind::Resize) {
        columns_ = item.event.mouse.x;
        rows_ = item.event.mouse.y;
    }
    return item.event;
}

// Nothing scripted is left: time passes up to the deadline, within a budget, then the
// fallback answers and finally the session ends with a failure.
InputEvent HeadlessBackend::Idle(std::optional<std::uint64_t> deadline) {
    // Wait has already returned Timeout for a deadline at or before now, so the deadline here lies
    // after idle_since_. Example: idle since 0, a deadline of 600000 is within the budget, but
    // 600001 is not and falls through to the fallback.
    if (deadline) {
        if (!idle_since_) idle_since_ = Now();
        if (*deadline - *idle_since_ <= kIdleBudgetMs) {
            AdvanceTo(*deadline);
            return EventOf(InputEvent::Kind::Timeout);
        }
    }
    // fallbacks_given_ is never reset, so the limit counts over the backend's whole life.
    if (fallbacks_given_ >= fallback_times_) {
        ADD_FAILURE() << "the input script ran out and the dialog did not end";
        return EventOf(InputEvent::Kind::Terminate);
    }
    ++fallbacks_given_;
    return fallback_;
}

// The counter lets AwaitWake see wakes that TakeWake has already consumed.
void HeadlessBackend::Wake() {
    {
        std::lock_guard lock(wake_mutex_);
        woken_ = true;
        ++wakes_;
    }
    wake_cv_.notify_all();
}

// Scans only the head of the script: the first item that has not arrived, or is a Check or
// AwaitWake, ends it. Resizes are stepped over and kept.
void HeadlessBackend::DiscardPendingInput() {
    const std::uint64_t now = Now();
    for (auto it = script_.begin(); it != script_.end();) {
        const bool arrived = it->early || (it->at && *it->at <= now);
        if (it->kind != ItemKind::Input || !arrived) break;
        const InputEvent::Kind kind = it->event.kind;
        if (kind == InputEvent::Kind::Key || kind == InputEvent::Kind::Mouse) {
            it = script_.erase(it);
            ++discarded_;
        } else {
            ++it;  // a resize that already happened stays
        }
    }
}

HeadlessBackend& HeadlessBackend::Push(Item item) {
    item.early = next_early_;
    item.at = next_at_;
    next_early_ = false;
    next_at_.reset();
    script_.push_back(std::move(item));
    return *this;
}

HeadlessBackend& HeadlessBackend::Event(const InputEvent& event) {
    Item item;
    item.event = event;
    return Push(std::move(item));
}

HeadlessBackend& HeadlessBackend::Press(Key key, bool shift) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key.key = key;
    e.key.shift = shift;
    return Event(e);
}

// next_early_ is restored before each character so Early covers them all. Push clears next_at_, so
// AtTime applies only to the first character.
HeadlessBackend& HeadlessBackend::Type(std::string_view utf8) {
    const bool early = next_early_;
    for (char32_t c : DecodeUtf8(utf8)) {
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key.key = Key::Char;
        e.key.ch = c;
        next_early_ = early;
        Event(e);
    }
    return *this;
}

HeadlessBackend& HeadlessBackend::Alt(char letter) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key.key = Key::Char;
    e.key.ch = static_cast<char32_t>(letter);
    e.key.alt = true;
    return Event(e);
}

HeadlessBackend& HeadlessBackend::Mouse(int x, int y, MouseButton button, MouseAction action) {
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.mouse = {x, y, button, action};
    return Event(e);
}

// Modifiers set before Click apply only to the press.
HeadlessBackend& HeadlessBackend::Click(int x, int y, MouseButton button) {
    Mouse(x, y, button, MouseAction::Press);
    return Mouse(x, y, button, MouseAction::Release);
}

// Each of the two items looks the text up again when it is delivered.
HeadlessBackend& HeadlessBackend::ClickOn(std::string_view utf8) {
    for (MouseAction action : {MouseAction::Press, MouseAction::Release}) {
        Item item;
        item.event.kind = InputEvent::Kind::Mouse;
        item.event.mouse = {0, 0, MouseButton::Left, action};
        item.find_text = std::string(utf8);
        Push(std::move(item));
    }
    return *this;
}

HeadlessBackend& HeadlessBackend::ResizeTo(int columns, int rows) {
    InputEvent e;
    e.kind = InputEvent::Kind::Resize;
    e.mouse.x = columns;  // carried until the event is handed out
    e.mouse.y = rows;
    return Event(e);
}

HeadlessBackend& HeadlessBackend::Then(std::function<void()> check) {
    Item item;
    item.kind = ItemKind::Check;
    item.check = std::move(check);
    return Push(std::move(item));
}

HeadlessBackend& HeadlessBackend::AwaitWake() {
    Item item;
    item.kind = ItemKind::AwaitWake;
    return Push(std::move(item));
}

HeadlessBackend& HeadlessBackend::Early() {
    next_early_ = true;
    return *this;
}

HeadlessBackend& HeadlessBackend::AtTime(std::uint64_t virtual_ms) {
    next_at_ = virtual_ms;
    return *this;
}

void HeadlessBackend::SetFallback(const InputEvent& event, int times) {
    fallback_ = event;
    fallback_times_ = times;
}

std::optional<std::pair<int, int>> HeadlessBackend::Find(std::string_view utf8) const {
    for (int y = 0; y < screen_.Rows(); ++y) {
        std::string row;
        // Maps each byte of `row` to its cell. Example: 'a' at x=0, 'é' at x=1, 'b' at x=2 give
        // bytes a C3 A9 b and columnAt [0,1,1,2], so a match at byte 3 is column 2. Cells holding
        // U+0000 add no bytes.
        std::vector<int> columnAt;  // byte offset in row -> column
        for (int x = 0; x < screen_.Columns(); ++x) {
            const char32_t c = screen_.At(x, y).ch;
            if (c == U'\0') continue;
            const std::size_t before = row.size();
            row += UnicodeToUtf8(std::u32string(1, c));
            columnAt.resize(row.size(), x);
            (void)before;
        }
        const std::size_t at = row.find(utf8);
        if (at != std::string::npos) return std::pair<int, int>{columnAt[at], y};
    }
    return std::nullopt;
}

}  // namespace qx
