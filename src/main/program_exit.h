#pragma once

#include "dispatch/state_registry.h"
#include "main/command_lanes.h"

namespace lectaria {

// The program's end, on the window's close or a signal, kept under a second
// whatever is pending: no command is taken up any more, every child process
// the program started is killed (curl of pending engine and voice-server
// calls, which, synthesis, the player, the voice server; the AI engine it
// started excepted), read-aloud's exit clean-up runs, and the commands still
// running, their children gone, end. Returns when they have, or at the latest after
// the limit; a command still running then keeps what it shares with its lane.
void end_program(CommandLanes& lanes, const StateRegistry& states);

// The part of the end that leaves nothing behind: the end is announced, every
// child the program started is killed (the AI engine excepted) and read-aloud's
// exit clean-up runs. For a program without lanes (lectaria-ipc) this is the end.
void end_children_and_read_aloud(const StateRegistry& states);

}  // namespace lectaria
