/*
 * Checks two questions about a path: whether another account could have changed what it leads to,
 * and whether a folder is this user's own, optionally closed to everybody else. The fixture lays
 * out folders of different modes with links between them under a temporary folder. Each test then
 * runs a table of paths over that tree and a few system places, so a change to the tree affects
 * both tables.
 */
#include "platform/path_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;

// Under a private folder of this user (in the system's sticky /tmp): a folder
// others may write to, a private folder, one others may read, and links.
class PathTrust : public ::testing::Test {
protected:
    // Parents come before what lies in them: "private" must exist before "private/inner", and
    // "open", "sticky" and "readable" before their links.
    PathTrust() {
        make_folder("open", 0777);
        make_folder("sticky", 01777);
        make_folder("private", 0700);
        make_folder("readable", 0755);
        make_folder("private/inner", 0700);
        fs::create_directory_symlink(root() / "private", root() / "open/link");
        fs::create_directory_symlink(root() / "private", root() / "sticky/link");
        fs::create_directory_symlink(root() / "open", root() / "private/to-open");
        fs::create_directory_symlink(root() / "private", root() / "readable/link");
        fs::create_directory_symlink("/", root() / "private/to-root");
    }

    fs::path root() const { return folder_.path(); }
    // The mode is set in a second step because the umask would take bits away from a folder being
    // created, and 0777 could end up as 0755.
    void make_folder(const std::string& name, mode_t mode) const {
        fs::create_directory(root() / name);
        ::chmod((root() / name).c_str(), mode);
    }

private:
    testing::TempFolder folder_;
};

// The refusal names the folder at fault: "it" when that is the path asked about, otherwise the
// folder's own path. Links are followed, so "private/to-open/x" is refused for "open", where it
// leads, although "private" itself is closed. The sticky folder passes despite mode 01777, since
// others cannot replace this user's link there.
TEST_F(PathTrust, APlaceIsTrustedOnlyWhenNoOtherAccountCouldHaveChangedItsPath) {
    const std::string base = root().string();
    const struct {
        const char* name;
        std::string path;
        std::string refusal;  // empty: closed to other accounts
    } cases[] = {
        {"the root", "/", ""},
        {"a system folder", "/usr/bin", ""},
        {"a private folder", base + "/private", ""},
        {"a folder others may read", base + "/readable", ""},
        {"a folder others may write to", base + "/open", "it is writable by other users"},
        {"something in it", base + "/open/file", base + "/open is writable by other users"},
        {"a link in a folder others may write to", base + "/open/link", base + "/open is writable by other users"},
        {"a link in a sticky folder", base + "/sticky/link", ""},
        {"a link in a closed folder", base + "/readable/link/inner", ""},
        {"a link that leads to an open folder", base + "/private/to-open/x", base + "/open is writable by other users"},
        {"a link to the root", base + "/private/to-root", ""},
        {"a relative path", "usr/bin", "usr/bin is no absolute path"},
        {"a missing place", base + "/private/missing",
         base + "/private/missing cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status closed = closed_to_other_accounts(c.path);
        // The error is read only after a refusal; a closed path stands as the empty text.
        EXPECT_EQ(closed ? "" : closed.error().text, c.refusal);
    }
}

// A link to a private folder counts as own but not as private, although its target has mode 0700.
// "/usr" belongs to root, so the expected answer depends on whether the tests run as root.
TEST_F(PathTrust, AnOwnFolderBelongsToThisUserAndAPrivateOneIsOpenToNobodyElse) {
    const std::string base = root().string();
    const struct {
        const char* name;
        std::string path;
        bool own;
        bool own_private;
    } cases[] = {
        {"a private folder", base + "/private", true, true},
        {"a folder others may read", base + "/readable", true, false},
        {"a link to a private folder", base + "/readable/link", true, false},
        {"a folder others may write to", base + "/open", false, false},
        {"a folder of root", "/usr", ::geteuid() == 0, false},
        {"a file", "/etc/passwd", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(own_closed_folder(c.path).ok(), c.own);
        EXPECT_EQ(own_closed_folder(c.path, FolderPrivacy::OwnerOnly).ok(), c.own_private);
    }
}

}  // namespace
}  // namespace lectaria
