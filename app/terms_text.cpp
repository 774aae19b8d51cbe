/*
 * Loads the agreement resource, converts it from CP932 to UTF-8, drops the CR of each CR LF pair
 * and appends one line feed.
 */
#include "app/terms_text.h"

#include "platform/strings/cp932.h"
#include "platform/system/resources.h"
#include "res/resource_ids.h"

namespace qx {

std::optional<std::string> TermsOfUseUtf8() {
    const auto bytes = ResourceBytes(MAKEINTRESOURCE(IDR_AGREEMENT_TEXT), kResourceTypeBin);
    if (bytes.empty()) return std::nullopt;
    const std::string utf8 = Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string text;
    text.reserve(utf8.size() + 1);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A CR not followed by LF is kept; for example "a\r\nb" becomes "a\nb", then "a\nb\n"
        // after the final line feed.
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;  // CR LF between lines
        text += utf8[i];
    }
    text += '\n';
    return text;
}

}  // namespace qx
