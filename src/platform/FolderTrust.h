#pragma once

#include <optional>
#include <string>

namespace tessel::platform {

// The first folder, from `folder` up to the file-system root, that a user
// other than this one and root could change: one that belongs to another
// user, or that others may write without the sticky bit. Others are every
// user (o+w) and the members of the folder's group (g+w) unless that group
// is root's or this user's own. The folders that symbolic links on the way
// lead to are checked too. Folders that do not exist yet are left out: their
// nearest existing parent decides who could create them. The answer is a
// sentence without a full stop that names the folder and why; nothing when
// all are safe.
//
// With the sticky bit set, others may add entries but not rename or remove
// ours, so a folder such as /tmp is safe for files that are opened without
// following links and refused when another user owns them.
//
// On Windows nothing is checked: access control lists decide there.
std::optional<std::string> FolderOthersCanChange(const std::string& folder);

}  // namespace tessel::platform
