// The version this build carries (resources/version.h, made from CMakeLists.txt) as the tests expect to meet it.
#pragma once

#include <string>

#include "resources/version.h"

namespace fake {

// This build's version text ("2.0 beta6" and the like).
inline std::string VersionText() { return resources::kVersionText; }

// The main window's title, which shows the version.
inline std::string MainTitle() { return "LETTERLOOM by ORVANTO v" + VersionText(); }

}  // namespace fake
