#pragma once
// The one quoting rule for text placed into shell commands: every path, identity string and
// built message that enters a generated command or the cleanup script passes through it, so
// the shell reads it as data. Pure; any thread.

#include <string>
#include <string_view>

// The text inside single quotes, each single quote written as '\'' (close, escaped quote,
// reopen). Any other byte, including newlines and bytes that are not UTF-8, stays as it is:
// nothing is special between single quotes in a POSIX shell.
std::string shellQuoted(std::string_view text);
