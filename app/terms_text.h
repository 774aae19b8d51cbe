// The terms of use as the agreement dialog shows them, for a terminal or a pager: the
// agreement resource in UTF-8 with LF line ends and a final line end.
#pragma once

#include <optional>
#include <string>

namespace qx {

// Empty when the program carries no agreement text.
std::optional<std::string> TermsOfUseUtf8();

}  // namespace qx
