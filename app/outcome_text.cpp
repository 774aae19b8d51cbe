#include "app/outcome_text.h"

#include <cstdio>
#include <cstring>

#include "app/result_codes.h"
#include "platform/strings/format.h"

namespace qx {

namespace {

// The outcome messages whose text is the result code's own string.
bool HasOwnText(std::int32_t result) {
    switch (result) {
        case IDS_NO_IMAGE:
        case IDS_CHECK_CONNECTION:
        case IDS_DL_REFUSED:
        case IDS_DL_TIMEOUT:
        case IDS_NOT_TARGET_MODEL:
        case IDS_IN_DOWNLOAD_MODE:
            return true;
        default:
            return false;
    }
}

// The string id of the outcome message for `result`.
UINT OutcomeTextId(std::int32_t result) {
    if (result == DL_OK) return IDS_DL_SUCCEEDED;
    return HasOwnText(result) ? static_cast<UINT>(result) : IDS_DL_FAILED;
}

// The code text: the code printed with "%d" into a 260-byte buffer filled with zeros.
struct CodeText {
    char text[260] = {};
    explicit CodeText(std::int32_t code) { std::snprintf(text, sizeof text, "%d", code); }
};

}  // namespace

CString OutcomeMessage(std::int32_t result, const char* name) {
    CString message;
    const CodeText code(result);
    AfxFormatString2(message, OutcomeTextId(result), name, code.text);
    return message;
}

}  // namespace qx
