#pragma once

#include "dispatch/command_registry.h"

namespace lectaria {

// Every command whose implementation the program has.
CommandRegistry build_command_registry();

}  // namespace lectaria
