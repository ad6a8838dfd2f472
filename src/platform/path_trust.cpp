/*
 * Walks a path one component at a time from the root and checks with lstat the owner and write
 * bits of each place it goes down into. Link targets are spliced into the queue of parts still
 * ahead, so they pass the same checks as the path itself. own_closed_folder runs this walk first
 * and then adds its own conditions on the folder at the end.
 */
#include "platform/path_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

namespace lectaria {

namespace fs = std::filesystem;

namespace {

// Ends a walk that circles, such as two links naming each other: the 41st link fails.
constexpr int kMostLinks = 40;

bool belongs_to_user_or_root(const struct stat& facts) { return facts.st_uid == 0 || facts.st_uid == ::geteuid(); }

bool others_may_write(const struct stat& facts) { return (facts.st_mode & 022) != 0; }

// Drops the root, empty parts and ".", but keeps ".." for the walk: /a//./b/../c gives a, b, ..,
// c.
std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(path).relative_path()) {
        if (!part.empty() && part != ".") {
            parts.push_back(part.string());
        }
    }
    return parts;
}

// `last`: the thing itself, named "it"; the places on the way are named by path.
Status judge(const fs::path& place, const struct stat& facts, bool last) {
    const std::string subject = last ? "it" : place.string();
    if (!belongs_to_user_or_root(facts)) {
        return make_error(subject + " belongs to another user");
    }
    const bool sticky_folder = S_ISDIR(facts.st_mode) && (facts.st_mode & S_ISVTX) != 0;
    // A link's own mode bits say nothing about who can change it, so only its owner counts. A /tmp
    // with mode 1777 passes on the way but fails as the last part.
    if (!S_ISLNK(facts.st_mode) && others_may_write(facts) && (last || !sticky_folder)) {
        return make_error(subject + " is writable by other users");
    }
    return {};
}

}  // namespace

Status closed_to_other_accounts(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return make_error(path + " is no absolute path");
    }
    fs::path current = "/";
    struct stat facts {};
    if (::lstat("/", &facts) != 0) {
        return make_error(std::string("/ cannot be read: ") + std::strerror(errno));
    }
    TRY(judge(current, facts, parts_of(path).empty()));
    const auto given = parts_of(path);
    std::deque<std::string> ahead(given.begin(), given.end());
    int links = 0;
    while (!ahead.empty()) {
        const std::string part = ahead.front();
        ahead.pop_front();
        if (part == "..") {
            current = current.parent_path();  // judged on the way down
            continue;
        }
        const fs::path place = current / part;
        if (::lstat(place.c_str(), &facts) != 0) {
            return make_error(place.string() + " cannot be read: " + std::strerror(errno));
        }
        TRY(judge(place, facts, ahead.empty()));
        if (!S_ISLNK(facts.st_mode)) {
            current = place;
            continue;
        }
        if (++links > kMostLinks) {
            return make_error(path + " leads through too many links");
        }
        // Some file systems report a link's size as 0, hence the fallback to PATH_MAX.
        std::vector<char> target(static_cast<std::size_t>(facts.st_size > 0 ? facts.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(place.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            return make_error(place.string() + " cannot be read: " + std::strerror(errno));
        }
        const std::string leads_to(target.data(), static_cast<std::size_t>(length));
        const auto more = parts_of(leads_to);
        // Here current is still the folder holding the link, from which a relative target counts.
        // With l leading to ../b, /a/l/c leaves .., b, c ahead at /a and ends at /b/c.
        ahead.insert(ahead.begin(), more.begin(), more.end());
        if (!leads_to.empty() && leads_to.front() == '/') {
            current = "/";
        }
        if (ahead.empty()) {
            // A link to "/" itself: the root was judged first.
            break;
        }
    }
    return {};
}

Status own_closed_folder(const std::string& path, FolderPrivacy privacy) {
    TRY(closed_to_other_accounts(path));
    struct stat facts {};
    const bool private_folder = privacy == FolderPrivacy::OwnerOnly;
    if ((private_folder ? ::lstat(path.c_str(), &facts) : ::stat(path.c_str(), &facts)) != 0) {
        return make_error(path + " cannot be read: " + std::strerror(errno));
    }
    if (!S_ISDIR(facts.st_mode)) {
        return make_error(path + " is not a folder");
    }
    // Stricter than the walk, which also accepts root as owner.
    if (facts.st_uid != ::geteuid()) {
        return make_error(path + " belongs to another user");
    }
    // Mode 0750 leaves 050 here and is refused; 0700 leaves 0.
    if (private_folder && (facts.st_mode & 077) != 0) {
        return make_error(path + " is open to other users");
    }
    return {};
}

}  // namespace lectaria
