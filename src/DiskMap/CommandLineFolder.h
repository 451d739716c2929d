#pragma once
// What the command line asks Tavrik to map, read once at launch from argv's own bytes (the
// program path at index 0) and handed, as this one value, to the disk map model (which maps the
// folder or says why not), to the application (which skips the first-run guide for a folder) and,
// from a second launch, over to the running Tavrik.
//
// The argument is the one after the first "--scan" (exact, case-sensitive), whatever it looks
// like (it may be empty or begin with "-"); without "--scan", the only argument that does not
// begin with "-", as a file manager passes a folder to "Open With": a path for the desktop
// entry's %f, a "file:" address for %u. A relative path is taken against the working folder and
// "." and ".." are removed. Nothing is asked when "--scan" is the last argument, or when there is
// no plain argument or more than one.
//
// What is asked is mapped only when it is a folder (following symbolic links); anything else is
// refused with its reason, the same at a launch and when handed over: nothing there, a file or
// another item that is not a folder (a FIFO, a device), links that lead in a loop, a path too
// long to open, a folder on the way that cannot be searched, an address that is not of a file on
// this computer (http:, smb:, file://server/…), or a file address that names no path (a broken
// escape, an escaped NUL byte).
// Values and pure functions; `read` and `atPath` ask the disk (one stat), which may wait as long
// as a mount that does not answer: the application asks only `asked` on its main thread and
// leaves the disk to the model's background read (ScanFolderFacts). Any thread.

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct CommandLineFolder {
    enum class Kind { none, folder, refused };
    // Why an argument is refused. The letters travel in a second launch's request.
    enum class Refusal : char {
        missing = 'm',
        file = 'f',
        notAFolder = 'n',
        linkLoop = 'l',
        tooLong = 't',
        unreachable = 'u',
        address = 'a',
        badAddress = 'b',
    };

    Kind kind = Kind::none;
    // A folder: its absolute, standardized path. Refused: that path, or the address as given.
    std::string path;
    Refusal refusal = Refusal::missing;

    // What `arguments` ask, the folder checked on the disk.
    static CommandLineFolder read(const std::vector<std::string>& arguments, const std::string& workingDirectory);
    // What `arguments` ask, before the disk is asked: a `folder` here is only a path to check.
    static CommandLineFolder asked(const std::vector<std::string>& arguments, const std::string& workingDirectory);
    // The absolute `path` checked on the disk: a folder, or refused with the disk's reason.
    static CommandLineFolder atPath(const std::string& path);
    static CommandLineFolder refused(Refusal refusal, std::string path);
    // The refusal a letter stands for; none for a letter that names none.
    static std::optional<Refusal> refusalNamed(char letter);

    // The sentence that says why the argument is refused, naming it (shortened in the middle when
    // long); empty unless refused.
    QString refusalText() const;

    bool operator==(const CommandLineFolder&) const = default;
};

// The value as an absolute, standardized path: a relative value is taken against
// `workingDirectory`, so an empty value names the working directory itself.
std::string absoluteScanPath(const std::string& value, const std::string& workingDirectory);
