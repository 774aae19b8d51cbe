/*
 * Turns an UnattendedReport into one compact JSON line in a fixed field order. Absent optional
 * fields become null, the address becomes dotted text and the router's version passes through
 * PrintableVersion first.
 */
#include "app/unattended_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/system/router_lock.h"

namespace qx {

namespace {

// Keeps the fields in the order they are set.
using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// Works byte by byte, so a two-byte character becomes two U+FFFD. Bytes of 0x80 and above also
// fail the test where char is signed. For example "1.0\x07" gives "1.0" followed by U+FFFD.
std::string PrintableVersion(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c >= 0x20 && c <= 0x7E) out += c;
        else out += "\xEF\xBF\xBD";  // U+FFFD
    }
    return out;
}

std::string ReportJson(const UnattendedReport& r) {
    // In the order the manual page lists the fields.
    Json j;
    j["target"] = r.target;
    j["address"] = r.address ? Json(DottedAddress(*r.address)) : Json(nullptr);
    j["router_version"] = r.routerVersion ? Json(PrintableVersion(*r.routerVersion)) : Json(nullptr);
    j["image_version"] = r.imageVersion;
    j["result"] = OrNull(r.result);
    j["outcome"] = r.outcome;
    j["message"] = r.message;
    j["bytes"] = r.bytes;
    j["blocks"] = r.blocks;
    j["resends"] = r.resends;
    // Rounds to milliseconds: 1.23456 seconds becomes 1.235.
    j["duration_seconds"] = std::round(r.durationSeconds * 1000) / 1000;
    j["in_download_mode"] = r.inDownloadMode;
    j["exit_status"] = r.exitStatus;
    // An indent of -1 keeps everything on one line, and non-ASCII UTF-8 is written as it is rather
    // than escaped.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace qx
