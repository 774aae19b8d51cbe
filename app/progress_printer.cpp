/*
 * Shows transfer progress on the stream it was given. ProgressBar builds the terminal's line; Show
 * redraws it in place with a carriage return or, off a terminal, prints a line only when another
 * tenth is complete; End closes a redrawn line.
 */
#include "app/progress_printer.h"

#include <algorithm>

#include "app/usage_text.h"

namespace qx {

namespace {

constexpr std::uint64_t kBarWidth = 30;

std::uint64_t Percent(std::uint64_t done, std::uint64_t total) {
    return total == 0 ? 0 : std::min<std::uint64_t>(done, total) * 100 / total;
}

}  // namespace

std::string ProgressBar(std::uint64_t done, std::uint64_t total) {
    done = std::min(done, total);
    // With 383 of 1531 blocks done, 383*30/1531 gives 7 filled cells, and Percent gives 25.
    const std::uint64_t filled = total == 0 ? 0 : done * kBarWidth / total;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
    const std::string percent = std::to_string(Percent(done, total));
    // The percentage is padded to three columns, so "25" gets one leading space and the bar's
    // width stays the same.
    line += std::string(3 - std::min<std::size_t>(percent.size(), 3), ' ') + percent + "%  ";
    line += std::to_string(done) + "/" + std::to_string(total) + " blocks";
    return line;
}

void ProgressPrinter::Show(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return;
    if (terminal_) {
        // Back to the line's start and over it: the line never gets shorter.
        std::fprintf(out_, "\r%s: %s", kProgramName, ProgressBar(done, total).c_str());
        barShown_ = true;
    } else {
        // tenthsShown_ starts at 0, so nothing is printed before the first tenth: 153 of 1531
        // gives 0, and 154 gives 1.
        const std::uint64_t tenths = std::min(done, total) * 10 / total;
        if (tenths <= tenthsShown_) return;
        tenthsShown_ = tenths;
        std::fprintf(out_, "%s: written %llu%% (%llu/%llu blocks)\n", kProgramName,
                     static_cast<unsigned long long>(Percent(done, total)), static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total));
    }
    std::fflush(out_);
}

void ProgressPrinter::End() {
    if (!barShown_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    barShown_ = false;
}

}  // namespace qx
