#pragma once
// Test helper: runs /bin/sh in a forked child with a chosen working folder and PATH, and
// captures its exit status, standard output and standard error.

#include <string>
#include <vector>

namespace tavrik::test {

struct ShellResult {
    int status = -1;  // exit status, or -1 when the shell did not exit normally
    std::string out;
    std::string err;
};

// /bin/sh with `arguments` (for example {"-c", text} or {scriptPath}); the environment holds
// only PATH (=`path`) and HOME (=`workingFolder`).
ShellResult runShell(const std::vector<std::string>& arguments, const std::string& workingFolder,
                     const std::string& path = "/usr/bin:/bin");

}  // namespace tavrik::test
