#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/ucol.h>

#include <QString>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Cleanup/CleanupExecutor.h"
#include "Cleanup/CleanupExecutorSteps.h"
#include "Platform/ChildProcess.h"
#include "Platform/Paths.h"
#include "Platform/UserFolders.h"
#include "Scanning/ToolLocations.h"

extern char** environ;

namespace CleanupExecutor {

namespace {

constexpr off_t kMaximumLocationBytes = 4096;
constexpr off_t kErrorTailBytes = 600;

// The file browser's ordering: case-insensitive, runs of digits compared by value, so that
// "v9.3.0" comes before "v20.11.0". Names equal under it keep a fixed byte order.
class StandardOrder {
public:
    StandardOrder() {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return;
        }
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setStrength(collator_, UCOL_SECONDARY);
    }
    ~StandardOrder() {
        if (collator_) ucol_close(collator_);
    }
    StandardOrder(const StandardOrder&) = delete;
    StandardOrder& operator=(const StandardOrder&) = delete;

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    int compare(const std::string& a, const std::string& b) const {
        if (collator_) {
            UErrorCode status = U_ZERO_ERROR;
            const UCollationResult result =
                ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                 static_cast<int32_t>(b.size()), &status);
            if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
        }
        return a.compare(b);
    }

private:
    UCollator* collator_ = nullptr;
};

// The names in the nvm versions folder, hidden ones included, newest first.
std::vector<std::string> nodeVersionNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return names;
    while (struct dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    const StandardOrder order;
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return order.compare(a, b) > 0; });
    return names;
}

std::string temporaryDirectory(const CleanupServices& services) {
    if (!services.temporaryDirectory.empty()) return services.temporaryDirectory;
    const char* variable = std::getenv("TMPDIR");
    if (variable && variable[0] == '/') return Paths::standardized(variable);
    return "/tmp";
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& searchList) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) != 0) environment.emplace_back(*entry);
    }
    std::string path = "PATH=";
    for (size_t i = 0; i < searchList.size(); ++i) {
        if (i) path += ':';
        path += searchList[i];
    }
    environment.push_back(std::move(path));
    return environment;
}

std::string decodedText(const std::string& bytes) {
    return QString::fromUtf8(bytes).toStdString();
}

// The command's output file: created exclusively and private, closed and removed when the run
// ends, whatever the outcome.
class OutputFile {
public:
    explicit OutputFile(const std::string& folder) {
        const std::string name =
            "tavrik-tool-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        path_ = Paths::appending(folder, name);
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    ~OutputFile() {
        if (fd_ < 0) return;
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int descriptor() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

[[noreturn]] void throwFileError(const std::string& tool, int error) {
    throw CleanupError("Could not read the output of " + tool + ": " + std::strerror(error) + ".");
}

std::string readRange(int fd, off_t offset, off_t length, const std::string& tool) {
    std::string bytes(static_cast<size_t>(length), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwFileError(tool, errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::vector<std::string> searchPaths(const UserFolders& folders, const char* pathVariable) {
    const std::string& home = folders.home;
    std::vector<std::string> list = {
        "/home/linuxbrew/.linuxbrew/bin",
        "/usr/local/bin",
        ToolLocations::pnpmHome(folders),
        home + "/.local/bin",
        home + "/.volta/bin",
        home + "/.asdf/shims",
        Paths::appending(folders.data, "mise/shims"),
        home + "/.nvm/current/bin",
        home + "/go/bin",
    };
    const std::string nodeVersions = home + "/.nvm/versions/node";
    for (const std::string& name : nodeVersionNames(nodeVersions))
        list.push_back(nodeVersions + "/" + name + "/bin");
    list.push_back("/usr/bin");

    const std::string_view variable = pathVariable ? pathVariable : "";
    size_t start = 0;
    while (start <= variable.size()) {
        size_t end = variable.find(':', start);
        if (end == std::string_view::npos) end = variable.size();
        const std::string_view part = variable.substr(start, end - start);
        if (!part.empty() && part.front() == '/') list.push_back(Paths::standardized(part));
        start = end + 1;
    }

    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (std::string& entry : list) {
        if (seen.insert(entry).second) unique.push_back(std::move(entry));
    }
    return unique;
}

std::vector<std::string> searchPaths(const CleanupServices& services) {
    if (services.searchPaths) return services.searchPaths();
    return searchPaths(UserFolders::forHome(services.home), std::getenv("PATH"));
}

std::string executable(const std::string& name, const CleanupServices& services) {
    for (const std::string& folder : searchPaths(services)) {
        const std::string candidate = Paths::appending(folder, name);
        struct stat st;
        if (::access(candidate.c_str(), X_OK) == 0 && ::stat(candidate.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            return candidate;
        }
    }
    throw CleanupError(name + " is unavailable. The other selected items can still be cleaned.");
}

std::string process(const std::string& executable, const std::vector<std::string>& arguments,
                    bool capturingOutput, const CleanupServices& services) {
    const std::string tool = Paths::lastComponent(executable);
    OutputFile file(temporaryDirectory(services));
    if (file.descriptor() < 0) throw CleanupError("Could not prepare output for " + tool + ".");

    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = arguments;
    options.environment = childEnvironment(searchPaths(services));
    options.ownProcessGroup = true;
    if (capturingOutput) {
        options.standardOutput = file.descriptor();
    } else {
        options.standardError = file.descriptor();
    }
    std::string launchError;
    std::unique_ptr<ChildProcess> child = ChildProcess::launch(options, launchError);
    if (!child) throw CleanupError("Could not start " + tool + ": " + launchError + ".");

    if (!child->waitUntil(ChildProcess::Clock::now() + services.timeLimit)) {
        // The tool leads a process group of its own, so the signals reach whatever it started
        // as well. The tool is not reaped before the last signal: until then the group's id
        // cannot belong to anyone else.
        child->signalGroup(SIGTERM);
        child->waitUntilEndedWithoutReaping(ChildProcess::Clock::now() + services.graceWait);
        // What ignored the terminate request (or outlived the tool) is killed.
        child->signalGroup(SIGKILL);
        child->waitUntil(ChildProcess::Clock::now() + services.graceWait);
        throw CleanupError(
            tool +
            " exceeded three minutes, so Tavrik ended its command. Any subprocesses may still be "
            "finishing; scan again before attempting another cleanup.");
    }

    const off_t size = ::lseek(file.descriptor(), 0, SEEK_END);
    if (size < 0) throwFileError(tool, errno);
    if (capturingOutput && size > kMaximumLocationBytes) {
        throw CleanupError(tool + " returned an unexpected cache location.");
    }
    const off_t offset = capturingOutput ? 0 : std::max<off_t>(0, size - kErrorTailBytes);
    const std::string bytes = readRange(file.descriptor(), offset, size - offset, tool);

    const int status = child->terminationStatus();
    if (status != 0) {
        const size_t tailStart = bytes.size() > kErrorTailBytes ? bytes.size() - kErrorTailBytes : 0;
        const std::string tail = trimmed(decodedText(bytes.substr(tailStart)));
        throw CleanupError(tool + " exited with status " + std::to_string(status) + "." +
                           (tail.empty() ? std::string() : " " + tail) +
                           " It may have cleaned some entries; scan again to see what remains.");
    }
    return capturingOutput ? trimmed(decodedText(bytes)) : std::string();
}

std::string output(const std::string& executable, const std::vector<std::string>& arguments,
                   const CleanupServices& services) {
    const std::string result = process(executable, arguments, true, services);
    if (result.empty() || result.find('\n') != std::string::npos) {
        throw CleanupError(Paths::lastComponent(executable) + " returned an unexpected cache location.");
    }
    return result;
}

namespace {

// Runs the cleanup command and then tells the scan session cache, also when the command failed.
void runCleanupCommand(const Recommendation& recommendation, const std::string& executable,
                       const std::vector<std::string>& arguments, const CleanupServices& services) {
    try {
        process(executable, arguments, false, services);
    } catch (...) {
        services.pathsChanged(recommendation.paths);
        throw;
    }
    services.pathsChanged(recommendation.paths);
}

}  // namespace

std::string cleanCache(const Recommendation& recommendation, const std::string& tool,
                       const std::vector<std::string>& locate, const std::string& expected,
                       const std::vector<std::string>& cleanup, const CleanupServices& services) {
    const bool measuredThere =
        std::any_of(recommendation.paths.begin(), recommendation.paths.end(),
                    [&](const std::string& p) { return Paths::isSameOrInside(p, expected); });
    if (!measuredThere) {
        throw CleanupError("The scanned cache location no longer matches the expected " + tool + " cache.");
    }
    validateScannedCachePaths(recommendation, services.chosen);
    const std::string program = executable(tool, services);
    const std::string reported = output(program, locate, services);
    if (standardizedFilePath(reported) != standardizedFilePath(trimmed(expected))) {
        throw CleanupError("The active " + tool + " cache is at " + reported +
                           ", outside the location Tavrik measured.");
    }
    if (!isDirectBelowChosen(expected, services.chosen)) {
        throw CleanupError("The " + tool +
                           " cache path now points through a symbolic link. Scan again before cleaning.");
    }
    runCleanupCommand(recommendation, program, cleanup, services);
    return tool + " finished its cache cleanup. Space saved may be less than the scanned size.";
}

std::string cleanPnpmStore(const Recommendation& recommendation, const CleanupServices& services) {
    if (recommendation.paths.empty()) throw CleanupError("No scanned pnpm store is available.");
    validateScannedCachePaths(recommendation, services.chosen);
    const std::string program = executable("pnpm", services);
    const std::string active = standardizedFilePath(output(program, {"store", "path"}, services));
    const bool measured = std::any_of(
        recommendation.paths.begin(), recommendation.paths.end(),
        [&](const auto& p) { return Paths::isSameOrInside(active, standardizedFilePath(trimmed(p))); });
    if (!measured) throw CleanupError("The active pnpm store is outside the location Tavrik measured.");
    if (!isDirectBelowChosen(active, services.chosen)) {
        throw CleanupError(
            "The active pnpm store now points through a symbolic link. Scan again before cleaning.");
    }
    runCleanupCommand(recommendation, program, {"store", "prune"}, services);
    return "pnpm pruned unreferenced packages. Space saved may be less than the scanned size.";
}

}  // namespace CleanupExecutor
