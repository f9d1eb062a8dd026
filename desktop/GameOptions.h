// The options the game reads from the command line, beside the host's own (eng::runDesktop): the
// one list the parser accepts and --help prints. A new option is one more line in GameOptions.cpp.
#pragma once

#include <vector>

#include "eng/Host.h"

const std::vector<eng::OptionSpec>& gameCommandLineOptions();
