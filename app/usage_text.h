// The texts of --help and --version, in English like every message of the command
// line (the dialogs are Japanese). Pure: main prints them.
#pragma once

#include <string>

#include "res/build_facts.h"

namespace qx {

inline constexpr const char* kProgramName = "qx210-downloader";

// Usage, what the program does, the keys of the dialogs and the exit status table.
std::string HelpText(const BuildFacts& facts);
// Program version, then the firmware version, size and SHA-256 of the image carried.
std::string VersionText(const BuildFacts& facts);
// The hint under a usage error.
std::string UsageHint();

}  // namespace qx
