#pragma once

#include "db/app_folders.h"
#include "dispatch/shell_handle.h"
#include "dispatch/state_registry.h"
#include "platform/fixed_texts.h"
#include "platform/result.h"

namespace lectaria {

// The set-up hook: opens the database and registers the shared states. Nothing
// is registered when it fails.
Status setup_application(StateRegistry& states, const AppFolders& folders, const ShellHandle& shell);

}  // namespace lectaria
