#pragma once

#include <chrono>
#include <string>

#include "dispatch/state_registry.h"

namespace lectaria {

class TtsState;

enum class StrayPlayerOutput { Inherited, Captured, Discarded };

// "pkill -9 -f 'afplay.*/tmp/lectaria_tts_chunks' 2>/dev/null", with the
// chunk folder a test build may have moved.
std::string stray_player_kill_command();
inline constexpr std::chrono::milliseconds kStrayPlayersLimit{5000};
inline constexpr std::chrono::milliseconds kStrayPlayersAtExitLimit{100};

// Ends audio players that earlier readings may have left running, through
// "sh -c pkill ..."; waits for it up to the time limit and ignores every outcome.
void end_stray_players(StrayPlayerOutput output, std::chrono::milliseconds time_limit);

// The exit clean-up, run when the shell's event loop ends: the registered
// state's player, prefetch and voice server are killed, stray players ended
// and the chunk folder removed.
void on_exit_stop_tts(const StateRegistry& states);

// Run when a TtsState is released.
void shutdown_tts(TtsState& tts);

}  // namespace lectaria
