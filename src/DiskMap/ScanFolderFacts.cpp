#include "DiskMap/ScanFolderFacts.h"

#include "Platform/Paths.h"

ScanFolderFacts ScanFolderFacts::read(const std::string& folder) {
    ScanFolderFacts facts;
    const CommandLineFolder found = CommandLineFolder::atPath(folder);
    facts.isDirectory = found.kind == CommandLineFolder::Kind::folder;
    if (!facts.isDirectory) {
        facts.notAFolder = found.refusal;
        return facts;
    }
    facts.resolved = Paths::resolvingSymlinks(folder);
    facts.identity = ScanFolderIdentity::read(facts.resolved);
    return facts;
}
