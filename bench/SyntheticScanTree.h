#pragma once
// The tree a scan of a 500,000-file home folder gives, synthesised in memory for benchmarks.
//
// Every folder keeps its 17 largest children plus an "Other" summary of the rest (whose excluded
// paths name the 17), over five levels of nodes: the root, three levels of 17 folders each (5,220
// folders in all), and in each of the 4,913 deepest folders its 17 largest files plus an "Other"
// standing for 85 more files, so the tree holds 501,126 files. Every folder is a discovered
// directory.

#include <cstdint>
#include <map>
#include <string>

#include "Scanning/DiskNode.h"

struct SyntheticScanTree {
    DiskNodePtr root;
    // Every folder's path and bytes.
    std::map<std::string, int64_t> discoveredDirectories;
    int64_t folders = 0;
    int64_t files = 0;
    int64_t nodes = 0;
};

SyntheticScanTree buildSyntheticScanTree(const std::string& rootPath);

// A folder of `count` children of falling sizes (every other one a folder, every third with a
// longer name, the categories in turn), for the map views' benchmarks.
DiskNodePtr buildWideFolder(const std::string& path, int count);
