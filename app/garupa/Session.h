#pragma once

#include <string>

#include "app/garupa/Options.h"
#include "app/garupa/Script.h"

namespace garupa {

// Runs one game session with the given options; returns the process exit code.
int runSession(const Options& options);

}  // namespace garupa
