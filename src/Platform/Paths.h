#pragma once
// Path helpers over plain byte strings. Nothing here touches the disk except
// resolvingSymlinks() and the folder lookups; all functions are thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace Paths {

// Lexical standardisation: collapses "//", removes ".", resolves ".." against the
// previous component (never above "/"), and drops a trailing "/". "" stays "".
// A relative path stays relative.
std::string standardized(std::string_view path);

// The path with symbolic links resolved: realpath() of the longest existing prefix, then the
// remaining components appended lexically (the rest may no longer exist, e.g. after a move to
// the Trash). The result is standardized.
std::string resolvingSymlinks(std::string_view path);

// The path as a file URL would hold it: made absolute against the current folder and
// standardized (symbolic links are not resolved).
std::string standardizedFilePath(const std::string& path);
// The standardized path names no symbolic link anywhere along it (reads the disk).
bool isDirectPath(const std::string& path);

// Last component ("" for "/" and ""), trailing slashes ignored.
std::string lastComponent(std::string_view path);
// The path without its last component: "/a/b" -> "/a", "/a" -> "/", "/" -> "/".
std::string deletingLastComponent(std::string_view path);
// Joins with exactly one "/" between.
std::string appending(std::string_view folder, std::string_view component);
// Extension of the last component without the dot ("" when none; ".bashrc" has none).
std::string extension(std::string_view path);
// "/" followed by every component: "/a/b" -> {"/", "a", "b"}.
std::vector<std::string> components(std::string_view path);

// The prefix rule used for every path relation: "/" for "/", else path + "/".
std::string prefixOf(std::string_view path);
// True when `path` lies strictly inside `folder` (starts with prefixOf(folder)).
bool isInside(std::string_view path, std::string_view folder);
// path == folder or isInside(path, folder).
bool isSameOrInside(std::string_view path, std::string_view folder);

// $HOME when absolute, else the password database; standardized. Read on every call, as the
// base folders below are: whoever needs one home for a whole piece of work (a scan, a tool's
// search, the application's services) reads it once and passes it on.
std::string homeDirectory();
// $XDG_DATA_HOME when absolute, else ~/.local/share. Read on every call (tests change it).
std::string applicationSupportDirectory();
// $XDG_STATE_HOME when absolute, else ~/.local/state.
std::string stateDirectory();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string configDirectory();

// Creates `path` and its missing parents with `mode` (umask ignored for new folders; existing
// folders keep their mode). True when a folder exists there afterwards (links are followed).
bool makeDirectories(const std::string& path, unsigned mode);

}  // namespace Paths
