#include "platform/FolderTrust.h"

namespace tessel::platform {

std::optional<std::string> FolderOthersCanChange(const std::string&)
{
    // Who may change a folder is told by its access control list, which the
    // adapter leaves to the administrator.
    return std::nullopt;
}

}  // namespace tessel::platform
