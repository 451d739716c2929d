#pragma once
// Makes a trash's "files" folder a symbolic link to another folder of the same volume for as
// long as the object lives, then puts the folder that stood there (if any) back. The Trash renames
// into whatever the link leads to, as GIO does, so the items then lie outside any folder named
// "files".

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "Support/TempDir.h"

namespace tavrik::test {

class LinkedTrashFiles {
public:
    LinkedTrashFiles(std::string files, std::string target) : files_(std::move(files)) {
        hadFolder_ = ::rename(files_.c_str(), (files_ + ".aside").c_str()) == 0;
        linked_ = ::symlink(target.c_str(), files_.c_str()) == 0;
    }
    ~LinkedTrashFiles() {
        ::unlink(files_.c_str());
        if (hadFolder_) ::rename((files_ + ".aside").c_str(), files_.c_str());
    }
    LinkedTrashFiles(const LinkedTrashFiles&) = delete;
    LinkedTrashFiles& operator=(const LinkedTrashFiles&) = delete;

    bool linked() const { return linked_; }

private:
    std::string files_;
    bool hadFolder_ = false;
    bool linked_ = false;
};

}  // namespace tavrik::test
