#pragma once

#include <string>

#include "platform/result.h"

namespace lectaria {

// Whether no other account could have placed or changed what is at `path`, an
// absolute path as given (".." and links are followed as the system does, and
// each link on the way is judged, then where it leads): every folder on the
// way, every link and the thing itself belong to this user or to root, and
// nobody else may write to them. A folder on the way that others may write to
// serves only with the sticky bit (nobody can rename or replace another's
// entry there, and the next entry is judged by its owner); the thing itself
// never. Fails with why not, naming the place.
Status closed_to_other_accounts(const std::string& path);

}  // namespace lectaria
