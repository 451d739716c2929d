#include "DiskMap/ScanFolderFacts.h"

#include <sys/stat.h>

#include "Platform/Paths.h"

ScanFolderFacts ScanFolderFacts::read(const std::string& folder) {
    ScanFolderFacts facts;
    struct stat info {};
    facts.isDirectory = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!facts.isDirectory) return facts;
    facts.resolved = Paths::resolvingSymlinks(folder);
    facts.identity = ScanFolderIdentity::read(facts.resolved);
    return facts;
}
