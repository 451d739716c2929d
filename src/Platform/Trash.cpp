#include "Platform/Trash.h"

#include "Platform/MountTable.h"

std::string_view TrashRefusal::sentence() const {
    switch (reason_) {
        case Reason::none:
            break;
        case Reason::noTrash:
            return Trash::kNoTrashReason;
        case Reason::mountPoint:
            return Trash::kMountPointReason;
    }
    return {};
}

TrashRefusal Trash::refusalFor(const std::string& path) const {
    if (MountTable::isMountPoint(path)) return TrashRefusal::mountPoint();
    return canTrash(path) ? TrashRefusal() : TrashRefusal::noTrash();
}
