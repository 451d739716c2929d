#include "DiskMap/CommandLineFolder.h"

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

#include <sys/stat.h>

namespace {

using Refusal = CommandLineFolder::Refusal;

// Longer names in a sentence are shortened to this many characters, in the middle.
constexpr qsizetype kLongestShownName = 240;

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

// What an address names: the path of a local "file:" address (file:///path,
// file://localhost/path, file:/path), its %XX escapes decoded to bytes, its query and fragment
// left out; refused for another scheme or another computer (`address`), and for a file address
// that names no absolute path or holds an escape that is not two hex digits or decodes to NUL
// (`badAddress`).
CommandLineFolder fromAddress(const std::string& address) {
    const CommandLineFolder elsewhere = CommandLineFolder::refused(Refusal::address, address);
    const CommandLineFolder malformed = CommandLineFolder::refused(Refusal::badAddress, address);
    if (!startsWithIgnoringCase(address, "file:")) return elsewhere;
    std::string rest = address.substr(5);
    if (rest.starts_with("//")) {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        const bool local = host.empty() || (host.size() == 9 && startsWithIgnoringCase(host, "localhost"));
        if (!local) return elsewhere;
        if (slash == std::string::npos) return malformed;
        rest = rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.starts_with('/')) return malformed;
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return malformed;
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return {CommandLineFolder::Kind::folder, Paths::standardized(path)};
}

// A name for a sentence, as names are placed into texts: its bytes as text with every control
// and direction character shown, the middle left out when it is very long, set apart from the
// words around it.
QString shown(const std::string& name) {
    QString text = DisplayText::visible(DisplayText::fromBytes(name));
    if (text.size() > kLongestShownName) {
        const qsizetype kept = (kLongestShownName - 1) / 2;
        text = text.left(kept) + QChar(0x2026) + text.right(kept);
    }
    return DisplayText::isolated(text);
}

}  // namespace

CommandLineFolder CommandLineFolder::asked(const std::vector<std::string>& arguments,
                                           const std::string& workingDirectory) {
    for (size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] != "--scan") continue;
        if (index + 1 == arguments.size()) return {};
        return {Kind::folder, absoluteScanPath(arguments[index + 1], workingDirectory)};
    }
    std::optional<std::string> plain;
    for (size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument.empty() || argument.front() == '-') continue;
        if (plain) return {};
        plain = argument;
    }
    if (!plain) return {};
    if (isAddress(*plain)) return fromAddress(*plain);
    return {Kind::folder, absoluteScanPath(*plain, workingDirectory)};
}

CommandLineFolder CommandLineFolder::read(const std::vector<std::string>& arguments,
                                          const std::string& workingDirectory) {
    const CommandLineFolder value = asked(arguments, workingDirectory);
    return value.kind == Kind::folder ? atPath(value.path) : value;
}

CommandLineFolder CommandLineFolder::atPath(const std::string& path) {
    // The kernel takes no longer path (PATH_MAX counts the closing NUL).
    if (path.size() >= PATH_MAX) return refused(Refusal::tooLong, path);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {Kind::folder, path};
        return refused(S_ISREG(info.st_mode) ? Refusal::file : Refusal::notAFolder, path);
    }
    switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return refused(Refusal::missing, path);
        case ELOOP:
            return refused(Refusal::linkLoop, path);
        case ENAMETOOLONG:
            return refused(Refusal::tooLong, path);
        default:
            return refused(Refusal::unreachable, path);
    }
}

CommandLineFolder CommandLineFolder::refused(Refusal refusal, std::string path) {
    return {Kind::refused, std::move(path), refusal};
}

std::optional<CommandLineFolder::Refusal> CommandLineFolder::refusalNamed(char letter) {
    for (Refusal refusal : {Refusal::missing, Refusal::file, Refusal::notAFolder, Refusal::linkLoop, Refusal::tooLong,
                            Refusal::unreachable, Refusal::address, Refusal::badAddress}) {
        if (static_cast<char>(refusal) == letter) return refusal;
    }
    return std::nullopt;
}

QString CommandLineFolder::refusalText() const {
    if (kind != Kind::refused) return {};
    const QString name = shown(path);
    const QString cannot = QString::fromUtf8("Tavrik can\u2019t map ") + name + QStringLiteral(": ");
    switch (refusal) {
        case Refusal::missing:
            return cannot + QStringLiteral("nothing is there.");
        case Refusal::file:
            return cannot + QStringLiteral("it is a file, not a folder.");
        case Refusal::notAFolder:
            return cannot + QStringLiteral("it is not a folder.");
        case Refusal::linkLoop:
            return cannot + QStringLiteral("its symbolic links lead in a loop.");
        case Refusal::tooLong:
            return cannot + QStringLiteral("the path is too long to open.");
        case Refusal::unreachable:
            return cannot + QString::fromUtf8("it can\u2019t be opened.");
        case Refusal::address:
            return QStringLiteral("Tavrik maps folders on this computer, not addresses like ") + name +
                   QStringLiteral(".");
        case Refusal::badAddress:
            return cannot + QStringLiteral("it is not the address of a folder on this computer.");
    }
    return {};
}

std::string absoluteScanPath(const std::string& value, const std::string& workingDirectory) {
    if (!value.empty() && value.front() == '/') return Paths::standardized(value);
    if (value.empty()) return Paths::standardized(workingDirectory);
    return Paths::standardized(Paths::appending(workingDirectory, value));
}
