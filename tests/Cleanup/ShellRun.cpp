#include "Cleanup/ShellRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "Support/TempDir.h"

namespace tavrik::test {

ShellResult runShell(const std::vector<std::string>& arguments, const std::string& workingFolder,
                     const std::string& path) {
    char outName[] = "/tmp/tavrik-sh-out-XXXXXX";
    char errName[] = "/tmp/tavrik-sh-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);

    std::vector<std::string> argv{"sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> rawArgv;
    for (auto& a : argv)
        rawArgv.push_back(a.data());
    rawArgv.push_back(nullptr);
    std::string pathVariable = "PATH=" + path;
    std::string homeVariable = "HOME=" + workingFolder;
    char* environment[] = {pathVariable.data(), homeVariable.data(), nullptr};

    ShellResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(workingFolder.c_str()) != 0) ::_exit(126);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execve("/bin/sh", rawArgv.data(), environment);
        ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    ::close(outFd);
    ::close(errFd);
    result.out = readFile(outName);
    result.err = readFile(errName);
    ::unlink(outName);
    ::unlink(errName);
    return result;
}

}  // namespace tavrik::test
