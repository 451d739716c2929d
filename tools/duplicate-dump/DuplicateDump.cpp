// duplicate-dump [--quiet] [--collect-only] [--progress] PATH
//
// Runs DuplicateScanner::scan on PATH (the real search: four collection workers, the sampled and
// the whole-file pass) and prints the result as stable text: the totals, then every group in
// group order with its id and its copies in copy order, one path a line (raw bytes), indented.
// Nothing that changes between two searches of unchanged files (revision, time) is printed.
// --quiet prints one summary line with the search's wall time instead. --collect-only runs the
// collection phase alone and prints its summary line. --progress writes every progress report
// to standard error. Exit status 1 when the folder cannot be searched.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "Tools/Duplicates/DuplicateScanWork.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int usage() {
    std::cerr << "usage: duplicate-dump [--quiet] [--collect-only] [--progress] PATH\n";
    return 2;
}

void printResult(const DuplicateScanResult& result) {
    std::string out;
    out += "scope: " + result.scope + "\n";
    out += "files visited: " + std::to_string(result.filesVisited) + "\n";
    out += "unreadable: " + std::to_string(result.unreadableFiles) + "\n";
    out += "groups: " + std::to_string(result.groups.size()) + "\n";
    out += "extra bytes: " + std::to_string(result.extraBytes) + "\n";
    for (const DuplicateGroup& group : result.groups) {
        out += "group " + group.id + " " + std::to_string(group.files.size()) + " copies of " +
               std::to_string(group.bytesPerFile) + " bytes\n";
        for (const DuplicateFile& file : group.files) out += "  " + file.path + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool collectOnly = false;
    bool showProgress = false;
    std::string path;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--quiet") {
            quiet = true;
        } else if (argument == "--collect-only") {
            collectOnly = true;
        } else if (argument == "--progress") {
            showProgress = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return usage();
        } else if (path.empty()) {
            path = argument;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();

    DuplicateScanProgress progress;
    if (showProgress) {
        progress = [](DuplicateScanPhase phase, int64_t count, int64_t total) {
            std::fprintf(stderr, "%s %lld/%lld\n", std::string(text(phase)).c_str(), static_cast<long long>(count),
                         static_cast<long long>(total));
        };
    }
    const DuplicateScanServices services = DuplicateScanServices::system();
    ScanCancellation cancellation;
    const auto start = std::chrono::steady_clock::now();

    if (collectOnly) {
        const std::optional<DuplicateScanner::detail::CollectionSetup> setup =
            DuplicateScanner::detail::setupFor(path, services);
        if (!setup) {
            std::cerr << DuplicateScanner::kUnreadableFolder << "\n";
            return 1;
        }
        const auto collection = DuplicateScanner::detail::collect(*setup, cancellation, progress, *services.clock);
        std::printf("visited=%lld candidates=%zu unreadable=%lld wall=%.3f\n",
                    static_cast<long long>(collection->filesVisited), collection->candidates.size(),
                    static_cast<long long>(collection->unreadable), secondsSince(start));
        return 0;
    }

    const JobOutcome<DuplicateScanResult> outcome = DuplicateScanner::scan(path, cancellation, progress, services);
    if (!outcome) {
        std::cerr << outcome.failureReason() << "\n";
        return 1;
    }
    if (quiet) {
        size_t copies = 0;
        for (const DuplicateGroup& group : outcome->groups) copies += group.files.size();
        std::printf("groups=%zu copies=%zu extra=%lld visited=%lld unreadable=%lld wall=%.3f\n",
                    outcome->groups.size(), copies, static_cast<long long>(outcome->extraBytes),
                    static_cast<long long>(outcome->filesVisited), static_cast<long long>(outcome->unreadableFiles),
                    secondsSince(start));
    } else {
        printResult(*outcome);
    }
    return 0;
}
