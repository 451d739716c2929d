#include "Support/UpdatesSheetRules.h"

namespace UpdatesSheetRules {

QString checksNote(bool updatesComeFromPackageManager) {
    if (updatesComeFromPackageManager)
        return QStringLiteral("This build of Tavrik is updated through your system's package manager, so these "
                              "settings only keep your choice.");
    return QStringLiteral("Tavrik will let you know when a new version is ready.");
}

QString downloadsNote(bool updatesComeFromPackageManager) {
    if (updatesComeFromPackageManager)
        return QStringLiteral("Your package manager downloads and installs Tavrik's updates. This setting only "
                              "keeps your choice.");
    return QStringLiteral("Tavrik never downloads or installs an update by itself: a new version is announced with "
                          "its release page, where you can get it. This setting only keeps your choice.");
}

}  // namespace UpdatesSheetRules
