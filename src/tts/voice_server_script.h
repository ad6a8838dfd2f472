#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lectaria {

// Where "server.py" is looked for, in order: beside the program (its build
// tree puts a link to the source tree's script there), a test build's own
// place, the installed share folder, then the user's home.
std::vector<std::string> server_script_candidates();

// The first candidate there that no other user could have planted or changed:
// a regular file (a link is followed and what it names is judged) of this user
// or root that only its owner may write to, in such a folder, below folders
// closed to others. Each candidate passed over is named on stderr. The script
// comes back resolved, so what was checked is what runs.
std::optional<std::filesystem::path> find_server_script();

}  // namespace lectaria
