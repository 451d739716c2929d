// scan-dump [--quiet] [--recommendations] [--script] [--read-ahead=auto|always|never] PATH
//
// Runs DiskScanner::scan on PATH (the real entry point, up to four workers) and prints the
// snapshot as JSON on standard output, keys named after the record fields. Names that are not
// UTF-8 are shown with U+FFFD in place of the bad bytes. --quiet prints one summary line.
// --recommendations adds the recommendations built from the snapshot, --script the cleanup
// script for all of them. --read-ahead chooses when folders are read ahead of the walks (auto:
// once the tree turns out not to be in memory, as in the application).

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/ScanSessionCache.h"
#include "Platform/Paths.h"
#include "Platform/Utf8.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/SizeText.h"

namespace {

// Appends `text` as a JSON string: bytes that are not UTF-8 become U+FFFD (the same text the
// views show), control characters are escaped.
void appendJsonString(std::string& out, std::string_view text) {
    // Bad bytes are replaced over the whole string first, because the loop below looks at single
    // bytes and passes those from 0x80 up through unchanged, which keeps multi-byte characters
    // intact.
    const std::string utf8 = Utf8::withReplacements(text);
    out += '"';
    for (char c : utf8) {
        // Where char is signed, a byte such as 0xC3 would be -61, pass the test for being below
        // 0x20 and be escaped as a control character.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Writes no comma; callers put the separators themselves. Keys are escaped too, since some of them
// are file paths.
void appendKey(std::string& out, std::string_view key) {
    appendJsonString(out, key);
    out += ':';
}

void appendStringArray(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (size_t index = 0; index < texts.size(); ++index) {
        // The comma goes before each element but the first, so an empty list gives [] and no list
        // ends in a comma.
        if (index) out += ',';
        appendJsonString(out, texts[index]);
    }
    out += ']';
}

// Appends the node and everything below it, parents before children, to the one output string. It
// calls itself once per child, so the call depth equals the depth of the tree, and child pointers
// must not be null.
void appendNode(std::string& out, const DiskNode& node) {
    out += '{';
    appendKey(out, "path");
    appendJsonString(out, node.path);
    out += ',';
    appendKey(out, "name");
    appendJsonString(out, node.name);
    out += ',';
    appendKey(out, "bytes");
    out += std::to_string(node.bytes);
    out += ',';
    appendKey(out, "category");
    // The category is written as its display title, not as a number.
    appendJsonString(out, title(node.category));
    out += ',';
    appendKey(out, "isDirectory");
    out += node.isDirectory ? "true" : "false";
    out += ',';
    appendKey(out, "isSummary");
    out += node.isSummary ? "true" : "false";
    out += ',';
    // Only summary nodes carry this key, so readers of the output must treat it as optional. The
    // block ends with its own comma, which is right because children always follows.
    if (node.isSummary) {
        appendKey(out, "excludedPaths");
        out += '[';
        bool first = true;
        for (std::string_view path : node.excludedPaths) {
            if (!first) out += ',';
            first = false;
            appendJsonString(out, path);
        }
        out += "],";
    }
    appendKey(out, "children");
    out += '[';
    for (size_t index = 0; index < node.children.size(); ++index) {
        if (index) out += ',';
        appendNode(out, *node.children[index]);
    }
    out += "]}";
}

// Returns the object without its closing brace, so that main can add the recommendations and the
// script as further keys before it writes the brace. The snapshot must have a root.
std::string snapshotJson(const ScanSnapshot& snapshot) {
    std::string out = "{";
    appendKey(out, "root");
    appendNode(out, *snapshot.root);
    out += ',';
    appendKey(out, "visitedFolderCount");
    out += std::to_string(snapshot.visitedFolderCount) + ",";
    appendKey(out, "visitedFileCount");
    out += std::to_string(snapshot.visitedFileCount) + ",";
    appendKey(out, "unreadableItems");
    out += std::to_string(snapshot.unreadableItems) + ",";
    appendKey(out, "unreadablePaths");
    appendStringArray(out, snapshot.unreadablePaths);
    out += ',';
    appendKey(out, "unreadableReasons");
    out += '{';
    bool first = true;
    // With no reasons recorded, value_or supplies an empty map, so the key is still written, as
    // {}. The loop keeps that temporary map alive until it ends.
    for (const auto& [path, reason] :
         snapshot.unreadableReasons.value_or(std::map<std::string, std::string>{})) {
        if (!first) out += ',';
        first = false;
        appendKey(out, path);
        appendJsonString(out, reason);
    }
    out += "},";
    appendKey(out, "skippedPhotosLibraries");
    out += std::to_string(snapshot.skippedPhotosLibraries) + ",";
    appendKey(out, "skippedMusicLibraries");
    out += std::to_string(snapshot.skippedMusicLibraries) + ",";
    appendKey(out, "largestFiles");
    out += '[';
    for (size_t index = 0; index < snapshot.largestFiles.size(); ++index) {
        if (index) out += ',';
        out += '{';
        appendKey(out, "path");
        appendJsonString(out, snapshot.largestFiles[index].path);
        out += ',';
        appendKey(out, "bytes");
        out += std::to_string(snapshot.largestFiles[index].bytes) + "}";
    }
    out += "],";
    appendKey(out, "discoveredDirectories");
    out += '{';
    // The flag is shared with the reasons loop above and must be set again, or this object would
    // start with a comma.
    first = true;
    for (const auto& [path, bytes] : snapshot.discoveredDirectories) {
        if (!first) out += ',';
        first = false;
        appendKey(out, path);
        out += std::to_string(bytes);
    }
    out += "},";
    appendKey(out, "volume");
    out += '{';
    appendKey(out, "free");
    out += std::to_string(snapshot.volume.free) + ",";
    appendKey(out, "total");
    out += std::to_string(snapshot.volume.total) + "}";
    return out;
}

// Starts with its key and no comma, so the caller separates it from what came before. With nothing
// to recommend it writes an empty array.
void appendRecommendations(std::string& out, const std::vector<Recommendation>& recommendations) {
    appendKey(out, "recommendations");
    out += '[';
    for (size_t index = 0; index < recommendations.size(); ++index) {
        const Recommendation& item = recommendations[index];
        if (index) out += ',';
        out += '{';
        appendKey(out, "id");
        appendJsonString(out, item.id);
        out += ',';
        appendKey(out, "kind");
        appendJsonString(out, title(item.kind));
        out += ',';
        appendKey(out, "title");
        appendJsonString(out, item.title);
        out += ',';
        appendKey(out, "subtitle");
        appendJsonString(out, item.subtitle);
        out += ',';
        appendKey(out, "bytes");
        out += std::to_string(item.bytes) + ",";
        appendKey(out, "paths");
        appendStringArray(out, item.paths);
        out += ',';
        appendKey(out, "command");
        appendJsonString(out, item.command);
        out += '}';
    }
    out += ']';
}

// Ends the process at once, as a scan's caller that is done with it would: the tree and the
// session's watches are not taken apart node by node and watch by watch, the system takes back
// their memory and descriptors whole.
int exitLeavingTheTree() {
    // _Exit does not flush the standard streams, so output still buffered, as it is when written
    // to a pipe or file, would be lost without this call.
    std::fflush(stdout);
    // Control never comes back from here; the int return type only lets main end with a return of
    // this call. The exit status is 0, so it is for successful runs only.
    std::_Exit(0);
}

// Exit status 2 means a bad command line, as against 1 for a failed scan. The text goes to
// standard error and leaves standard output to the results.
int usage() {
    std::cerr << "usage: scan-dump [--quiet] [--recommendations] [--script] [--read-ahead=auto|always|never] "
                 "PATH\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool recommendations = false;
    bool script = false;
    DiskScanner::ReadAhead readAhead = DiskScanner::ReadAhead::whenUncached;
    std::string path;
    // Options and the path may come in any order, and of several --read-ahead options the last one
    // wins.
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--quiet") {
            quiet = true;
        } else if (argument == "--recommendations") {
            recommendations = true;
        } else if (argument == "--script") {
            script = true;
        } else if (argument == "--read-ahead=auto") {
            readAhead = DiskScanner::ReadAhead::whenUncached;
        } else if (argument == "--read-ahead=always") {
            readAhead = DiskScanner::ReadAhead::always;
        } else if (argument == "--read-ahead=never") {
            readAhead = DiskScanner::ReadAhead::never;
        } else if (argument.size() > 1 && argument.substr(0, 2) == "--") {
            // Reached by any unknown argument that starts with two dashes, including a bare "--".
            // A folder with such a name has to be given as ./--name or by its absolute path; an
            // argument with a single dash is taken as a path.
            return usage();
        } else if (path.empty()) {
            // An empty argument leaves path empty, so a later one can still fill it; if none does,
            // the check after the loop prints the usage.
            path = argument;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    // A relative path is put behind the working directory without being tidied: in /home/a, "src"
    // becomes /home/a/src and "." becomes /home/a/. with its dot. If getcwd fails, as it does when
    // the directory's path does not fit in 4096 bytes, the path is used as it was given.
    if (path.front() != '/') {
        std::vector<char> cwd(4096);
        if (::getcwd(cwd.data(), cwd.size())) path = std::string(cwd.data()) + "/" + path;
    }

    ScanCancellation cancellation;
    // A session cache of its own, as the application's scans have: the watch set-up is part of
    // what a scan costs.
    ScanSessionCache session;
    DiskScanner::ScanServices services;
    // The services hold only a pointer, so the session must outlive the scan.
    services.session = &session;
    services.readAhead = readAhead;
    // A steady clock, so that a change of the system time cannot distort the result. Only the scan
    // is timed, not the building of recommendations or JSON.
    const auto started = std::chrono::steady_clock::now();
    JobOutcome<DiskScanner::ScanOutcome> outcome =
        DiskScanner::scan(path, cancellation, nullptr, nullptr, services);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!outcome) {
        std::cerr << "scan-dump: the scan failed: " << outcome.failureReason() << "\n";
        return 1;
    }
    const ScanSnapshot& snapshot = outcome->snapshot;
    // Checked first and left by its own exit, so --quiet makes --recommendations and --script have
    // no effect.
    if (quiet) {
        std::string line;
        // Written as a JSON string so that a line break in a folder name cannot split the summary
        // line.
        appendJsonString(line, snapshot.root->path);
        // The casts make the arguments match %lld whatever type the 64-bit counts are on the
        // platform.
        std::printf("%s: %lld bytes (%s), %lld folders, %lld files, %lld unreadable, %.3f s\n", line.c_str(),
                    static_cast<long long>(snapshot.root->bytes),
                    SizeText::string(snapshot.root->bytes).c_str(),
                    static_cast<long long>(snapshot.visitedFolderCount),
                    static_cast<long long>(snapshot.visitedFileCount),
                    static_cast<long long>(snapshot.unreadableItems), seconds);
        return exitLeavingTheTree();
    }
    std::string json = snapshotJson(snapshot);
    if (recommendations || script) {
        // Built once for both options, so the script covers the same list that is printed, and
        // also works when --script is given alone.
        const std::vector<Recommendation> built = RecommendationBuilder::build(snapshot.root->path, snapshot);
        if (recommendations) {
            json += ',';
            appendRecommendations(json, built);
        }
        if (script) {
            json += ',';
            appendKey(json, "script");
            appendJsonString(json, RecommendationBuilder::script(built));
        }
    }
    // Closes the object that snapshotJson left open.
    json += "}\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
    return exitLeavingTheTree();
}
