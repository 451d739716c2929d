#pragma once
// What a program says when it cannot start at all, before any toolkit is made: the sentence on
// the error stream and, where the launch would have shown its windows on an X display, in a small
// window of its own until the user closes it (Return, Escape, its OK or the window's close).
// Neither starts a thread or a process, so it works where the system allows the user no new task,
// which is when it is used: the toolkit's windows need threads of their own to take any input.

namespace LaunchRefusal {

// `sentence` in UTF-8; `title` names the window ("Tavrik").
void say(const char* sentence, const char* title);

// Whether `say` shows a window as well in this environment: an X display is named and the
// toolkit's platform, if one is asked for, is one that would show windows there.
bool showsWindow();

}  // namespace LaunchRefusal
