#include "main/command_registration.h"

namespace lectaria {

CommandRegistry build_command_registry() {
    CommandRegistry registry;
    return registry;
}

}  // namespace lectaria
