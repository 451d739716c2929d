#pragma once
// The folder named on the command line: "--scan PATH", or else the one plain argument, as a file
// manager passes a folder to "Open With" (a path for the desktop entry's %f, a "file:" address
// for %u). Arguments are the raw bytes of argv, the program path at index 0.
// Pure functions; any thread.

#include <optional>
#include <string>
#include <vector>

// The argument after the first "--scan" (exact, case-sensitive), whatever it looks like: it
// may be empty or begin with "-". Without "--scan", the only argument that does not begin with
// "-", with a local "file:" address (file:///path, file://localhost/path, file:/path) turned
// into its path's bytes. None when "--scan" is the last argument, when there is no plain
// argument or more than one, and for an address that is not a local file's.
std::optional<std::string> commandLineScanPath(const std::vector<std::string>& arguments);

// The path of a local "file:" address, its %XX escapes decoded to bytes. None for another
// scheme, another host, an escape that is not two hex digits or decodes to a NUL byte.
std::optional<std::string> localFilePath(const std::string& address);

// The value as an absolute, standardized path: a relative value is taken against
// `workingDirectory`, so an empty value names the working directory itself.
std::string absoluteScanPath(const std::string& value, const std::string& workingDirectory);
