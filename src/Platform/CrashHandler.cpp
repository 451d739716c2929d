#include "Platform/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Platform/Paths.h"

namespace CrashHandler {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaximumFrames = 128;
constexpr size_t kPathCapacity = 4096;
// Room for the handler and the unwinder walking the frames of an overflowed stack.
constexpr size_t kAlternateStackBytes = 128 * 1024;

// Prepared by install(), read by the handler.
char gFolder[kPathCapacity];
char gPath[kPathCapacity + 64];
size_t gPrefixLength = 0;  // of gPath: the folder, "/" and "Tavrik-"
char gVersionLine[512];
size_t gVersionLineLength = 0;
// What a crash lets go of, by Held; -1 for nothing.
std::atomic<int> gHeld[3] = {-1, -1, -1};
std::atomic<int> gEntered{0};
std::atomic<int> gFinished{0};

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Appends the decimal digits of `value` at `out`; returns the number written.
size_t appendDecimal(char* out, unsigned long long value) {
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

void writeReport(int signalNumber) {
    // The folder may have been removed since start-up; only its last component is made again.
    ::mkdir(gFolder, 0700);
    char* end = gPath + gPrefixLength;
    const time_t now = ::time(nullptr);
    end += appendDecimal(end, now > 0 ? static_cast<unsigned long long>(now) : 0);
    *end++ = '-';
    end += appendDecimal(end, static_cast<unsigned long long>(::getpid()));
    std::memcpy(end, ".crash", sizeof(".crash"));  // with its terminating zero

    const int fd = ::open(gPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeText(fd, "Tavrik crash report\nSignal: ");
    writeText(fd, signalName(signalNumber));
    writeText(fd, "\n");
    writeAll(fd, gVersionLine, gVersionLineLength);
    writeText(fd, "Backtrace:\n");
    void* frames[kMaximumFrames];
    const int count = ::backtrace(frames, kMaximumFrames);
    if (count > 0) ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

// The windows first, then the socket (launches waiting on it see it go and ask again), then the
// lock (the next launch takes it and listens anew).
void letGo() {
    if (const int display = gHeld[static_cast<int>(Held::display)].load(); display >= 0)
        ::shutdown(display, SHUT_RDWR);
    if (const int listener = gHeld[static_cast<int>(Held::instanceListener)].load(); listener >= 0) ::close(listener);
    if (const int lock = gHeld[static_cast<int>(Held::instanceLock)].load(); lock >= 0) ::flock(lock, LOCK_UN);
}

void raiseWithDefaultAction(int signalNumber) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    // Blocked while this handler runs: delivered, with the default action, when it returns. A
    // fault would also come back by itself when its instruction runs again.
    ::raise(signalNumber);
}

void handle(int signalNumber, siginfo_t*, void*) {
    const int savedErrno = errno;
    int expected = 0;
    if (gEntered.compare_exchange_strong(expected, 1)) {
        writeReport(signalNumber);
        letGo();
        gFinished.store(1);
    } else {
        // Another thread is writing the report: give it up to two seconds to finish, as its
        // own signal then ends the process.
        const struct timespec pause = {0, 10'000'000};
        for (int i = 0; i < 200 && gFinished.load() == 0; ++i) ::nanosleep(&pause, nullptr);
    }
    raiseWithDefaultAction(signalNumber);
    errno = savedErrno;
}

// A thread's alternate signal stack: mapped with an inaccessible page below it (a handler that
// ran out of room faults there instead of writing over other memory), and given back, with the
// stack the thread had before, when the thread ends.
class ThreadStack {
public:
    ThreadStack() = default;
    ThreadStack(const ThreadStack&) = delete;
    ThreadStack& operator=(const ThreadStack&) = delete;

    ~ThreadStack() {
        if (!mapping_) return;
        ::sigaltstack(&previous_, nullptr);
        ::munmap(mapping_, mappingBytes_);
    }

    void prepare() {
        if (prepared_) return;
        prepared_ = true;
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
            current.ss_size >= kAlternateStackBytes)
            return;  // one of its own already (a sanitizer's, say)
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t bytes = (kAlternateStackBytes + page - 1) / page * page;
        void* mapping = ::mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                               -1, 0);
        if (mapping == MAP_FAILED) return;
        ::mprotect(mapping, page, PROT_NONE);
        stack_t alternate {};
        alternate.ss_sp = static_cast<char*>(mapping) + page;
        alternate.ss_size = bytes;
        if (::sigaltstack(&alternate, &previous_) != 0) {
            ::munmap(mapping, bytes + page);
            return;
        }
        if (previous_.ss_flags & SS_DISABLE) previous_ = stack_t{nullptr, SS_DISABLE, 0};
        mapping_ = mapping;
        mappingBytes_ = bytes + page;
    }

private:
    bool prepared_ = false;
    void* mapping_ = nullptr;
    size_t mappingBytes_ = 0;
    stack_t previous_ {};
};

thread_local ThreadStack tThreadStack;

}  // namespace

void prepareThread() {
    tThreadStack.prepare();
}

void letGoAtCrash(Held held, int descriptor) {
    gHeld[static_cast<int>(held)].store(descriptor);
}

std::string reportsFolder() {
    return Paths::appending(Paths::appending(Paths::stateDirectory(), "Tavrik"), "DiagnosticReports");
}

const char* signalName(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

bool install(const std::string& folder, const std::string& version) {
    static const char kPrefix[] = "/Tavrik-";
    if (folder.empty() || folder.size() + sizeof(kPrefix) >= kPathCapacity) return false;
    if (folder.find('\0') != std::string::npos) return false;
    Paths::makeDirectories(folder, 0700);

    std::memcpy(gFolder, folder.data(), folder.size());
    gFolder[folder.size()] = '\0';
    std::memcpy(gPath, folder.data(), folder.size());
    std::memcpy(gPath + folder.size(), kPrefix, sizeof(kPrefix) - 1);
    gPrefixLength = folder.size() + sizeof(kPrefix) - 1;

    const std::string line = "Version: " + version.substr(0, sizeof(gVersionLine) - 16) + "\n";
    std::memcpy(gVersionLine, line.data(), line.size());
    gVersionLineLength = line.size();

    // The first call of backtrace() loads the unwinder, which allocates: never inside the handler.
    void* frames[4];
    ::backtrace(frames, 4);

    prepareThread();

    struct sigaction action {};
    action.sa_sigaction = handle;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int each : kSignals) sigaddset(&action.sa_mask, each);
    bool installed = true;
    for (int each : kSignals) installed = ::sigaction(each, &action, nullptr) == 0 && installed;
    return installed;
}

}  // namespace CrashHandler
