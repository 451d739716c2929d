#include "DiskMap/CommandLineScanPath.h"

#include "Platform/Paths.h"

#include <algorithm>
#include <cctype>

namespace {

// `prefix` in lower case.
bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

// An address rather than a path: "file:…", or "scheme://…" (a letter, then letters, digits, "+",
// "-", "."), so that a relative path holding a colon stays a path.
bool isAddress(const std::string& text) {
    if (startsWithIgnoringCase(text, "file:")) return true;
    const size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> localFilePath(const std::string& address) {
    if (!startsWithIgnoringCase(address, "file:")) return std::nullopt;
    std::string rest = address.substr(5);
    if (rest.starts_with("//")) {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        const bool local = host.empty() || (host.size() == 9 && startsWithIgnoringCase(host, "localhost"));
        if (!local || slash == std::string::npos) return std::nullopt;
        rest = rest.substr(slash);
    }
    // The query and fragment of an address are no part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.starts_with('/')) return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return path;
}

std::optional<std::string> commandLineScanPath(const std::vector<std::string>& arguments) {
    for (size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] != "--scan") continue;
        if (index + 1 < arguments.size()) return arguments[index + 1];
        return std::nullopt;
    }
    std::optional<std::string> plain;
    for (size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument.empty() || argument.front() == '-') continue;
        if (plain) return std::nullopt;
        plain = argument;
    }
    if (!plain || !isAddress(*plain)) return plain;
    return localFilePath(*plain);
}

std::string absoluteScanPath(const std::string& value, const std::string& workingDirectory) {
    if (!value.empty() && value.front() == '/') return Paths::standardized(value);
    if (value.empty()) return Paths::standardized(workingDirectory);
    return Paths::standardized(Paths::appending(workingDirectory, value));
}
