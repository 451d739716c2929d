#pragma once
// File and folder names that try to act on the text they are shown in: direction controls that
// would reorder the name or the words around it (a download named "evil", U+202E, "gpj.exe" read
// as "evilexe.jpg"), isolates left open or closing one that is not theirs, marks, control
// characters and bytes that are not UTF-8. Every place that shows a name from disk is run through the table,
// and what it shows is checked with `showsName`.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace tavrik::test {

struct HostileName {
    const char* label;
    std::string bytes;  // the name as the disk holds it
    QString shown;      // how it must read: every control drawn, nothing applied
};

const std::vector<HostileName>& hostileNames();

// Whether `displayed`, a text as a view shows it, holds `name` as it must read (`name.shown`,
// apart from isolates around it) and nothing that acts on the text: no control character, and no
// direction control but the first-strong isolates that set a name apart, each closed by the
// pop-directional-isolate that follows it.
testing::AssertionResult showsName(const QString& displayed, const HostileName& name);
// The second half of `showsName` alone, for a text that shows a name shortened.
testing::AssertionResult actsOnNothing(const QString& displayed);

}  // namespace tavrik::test
