// Progress of the transfer on standard error, for the mode without dialogs. On a
// terminal: one line redrawn after every slice, with a bar, the percentage and the
// blocks written. Anywhere else (a log file, a pipe): a plain line each time another
// tenth of the blocks has been written. Never a line per block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qx {

// "[######------------------]  25%  383/1531 blocks": the terminal's line, after the
// program's name.
std::string ProgressBar(std::uint64_t done, std::uint64_t total);

class ProgressPrinter {
public:
    ProgressPrinter(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    // `done` of `total` blocks have been acknowledged.
    void Show(std::uint64_t done, std::uint64_t total);
    // Ends a bar that is still on its line, so that the next text starts a line of
    // its own. Does nothing otherwise.
    void End();

private:
    std::FILE* out_;
    bool terminal_;
    bool barShown_ = false;
    std::uint64_t tenthsShown_ = 0;
};

}  // namespace qx
