// What a run of the mode without dialogs did, for its caller: the one JSON object it
// writes on standard output at the end. The router's version text comes from the
// network and may hold any bytes: it is kept only as PrintableVersion leaves it, so
// neither the JSON nor the terminal ever carries a control character from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

struct UnattendedReport {
    std::string target;                        // as given on the command line (UTF-8)
    std::optional<std::uint32_t> address;      // the router, network byte order, once known
    std::optional<std::string> routerVersion;  // as the router reported it with "OK" (raw bytes)
    std::string imageVersion;                  // of the image the program carries
    std::optional<std::int32_t> result;        // the attempt's result code, once an attempt ran
    std::string outcome;                       // one word for scripts: "written", "refused", ...
    std::string message;                       // the outcome message (UTF-8)
    std::uint64_t bytes = 0;                   // image bytes the router acknowledged
    std::uint64_t blocks = 0;                  // DATA blocks the router acknowledged
    std::uint64_t resends = 0;                 // packets of the transfer sent again
    double durationSeconds = 0;
    bool inDownloadMode = false;               // the router answered OK: it must be switched off and on
    int exitStatus = 0;
};

// The router's version bytes as they may be shown: printable ASCII as it is, every
// other byte as U+FFFD.
std::string PrintableVersion(std::string_view bytes);

// The report as one JSON object on one line, with a final line feed. Never throws on
// any text: bytes that are not UTF-8 become U+FFFD.
std::string ReportJson(const UnattendedReport& report);

}  // namespace qx
