// The outcome message of a download attempt, as every mode shows it: the text chosen
// by the job's result code (success, the code's own text, or IDS_DL_FAILED with the
// code as its error number), formatted with %1 = the target's name and %2 = the code
// in signed decimal. CP932, like every text of the program.
#pragma once

#include <cstdint>

#include "platform/strings/cstring.h"
#include "platform/win_types.h"

namespace qx {

// The outcome message for `result`, formatted with `name` and the code text.
CString OutcomeMessage(std::int32_t result, const char* name);

}  // namespace qx
