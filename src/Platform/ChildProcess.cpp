#include "Platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Debian 12's <sys/pidfd.h> declares these without C linkage, so C++ callers would link
// against mangled names that libc does not export; the system calls are made directly.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

int signalPidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0U));
}

std::vector<char*> nullTerminated(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Owns the spawn attribute objects for the duration of one launch.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

int routeStream(posix_spawn_file_actions_t* actions, int target, int source, int nullFlags) {
    if (source >= 0) return posix_spawn_file_actions_adddup2(actions, source, target);
    return posix_spawn_file_actions_addopen(actions, target, "/dev/null", nullFlags, 0);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::launch(const Options& options, std::string& error) {
    SpawnSetup setup;
    int rc = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = routeStream(&setup.actions, STDOUT_FILENO, options.standardOutput, O_WRONLY);
    if (rc == 0) rc = routeStream(&setup.actions, STDERR_FILENO, options.standardError, O_WRONLY);
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    sigset_t everything;
    sigset_t nothing;
    sigfillset(&everything);
    sigemptyset(&nothing);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &everything);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &nothing);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        if (rc == 0) rc = posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    if (rc == 0) rc = posix_spawnattr_setflags(&setup.attributes, flags);
    if (rc != 0) {
        error = std::strerror(rc);
        return nullptr;
    }

    std::vector<std::string> argumentStrings;
    argumentStrings.reserve(options.arguments.size() + 1);
    argumentStrings.push_back(options.executable);
    argumentStrings.insert(argumentStrings.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = nullTerminated(argumentStrings);
    std::vector<char*> envp = nullTerminated(options.environment);

    pid_t pid = 0;
    rc = posix_spawn(&pid, options.executable.c_str(), &setup.actions, &setup.attributes, argv.data(),
                     envp.data());
    if (rc != 0) {
        error = std::strerror(rc);
        return nullptr;
    }
    // The child is not reaped yet, so its id cannot have been reused: opening the pidfd by id
    // here is safe, and from now on only the pidfd is used.
    int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        error = std::strerror(errno);
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pidfd, pid, options.ownProcessGroup));
}

ChildProcess::~ChildProcess() {
    // A child that is still running keeps running; reap it if it has ended meanwhile.
    if (!reaped_) hasEnded();
    ::close(pidfd_);
}

bool ChildProcess::pollEnd(Clock::time_point deadline) {
    while (true) {
        int timeout = 0;
        const auto now = Clock::now();
        if (deadline > now) {
            // Rounded up, so a wait never wakes just before its deadline and spins.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            timeout = remaining > 60'000 ? 60'000 : static_cast<int>(remaining);
        }
        struct pollfd entry = {pidfd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) return true;
        if (Clock::now() >= deadline) return false;
    }
}

bool ChildProcess::waitUntilEndedWithoutReaping(Clock::time_point deadline) {
    return reaped_ || pollEnd(deadline);
}

bool ChildProcess::waitUntil(Clock::time_point deadline) {
    if (reaped_) return true;
    if (!pollEnd(deadline)) return false;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) != 0) {
        if (errno == EINTR) continue;
        // Someone else reaped it (SIGCHLD set to be ignored): it ended, with no status to learn.
        reaped_ = true;
        status_ = -1;
        return true;
    }
    reaped_ = true;
    status_ = info.si_status;  // the exit code, or the signal for CLD_KILLED and CLD_DUMPED
    return true;
}

bool ChildProcess::sendSignal(int signal) {
    if (reaped_) return false;
    return signalPidfd(pidfd_, signal) == 0;
}

bool ChildProcess::signalGroup(int signal) {
    if (reaped_ || !leadsGroup_) return false;
    return ::kill(-pid_, signal) == 0;
}
