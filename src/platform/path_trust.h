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

enum class FolderPrivacy {
    OthersMayRead,  // others may read and enter it, never write
    OwnerOnly,      // a private folder: nobody else may even read or enter it
};

// A folder of this user that no other account could have placed or changed:
// its path is closed to other accounts, and it is a folder that belongs to
// this user, open to others no more than `privacy` allows. A link in its place
// is judged by where it leads, save for a private folder, which is the place
// itself. Fails with why not.
Status own_closed_folder(const std::string& path, FolderPrivacy privacy = FolderPrivacy::OthersMayRead);

}  // namespace lectaria
