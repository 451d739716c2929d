#pragma once
// The outside effect behind "reveal in the file manager" and "open the folder": a small interface so
// the callers can be tested without a desktop. `DesktopFileManager` (tavrik_models) is the real one
// over D-Bus and the desktop's URL handler; `RecordingFileManager` records the requests for tests.
// Deciding *what* to show (the nearest existing folder and so on) is FinderActions' job; an
// implementation only passes the request on. Called on the main thread.

#include <string>
#include <vector>

class FileManagerHandOff {
public:
    virtual ~FileManagerHandOff() = default;

    // Asks the file manager for a window with the item at `itemPath` selected. When it cannot be
    // asked or refuses, `fallbackFolder` is opened instead. Both are absolute, standardized paths;
    // the fallback is always a folder, so the item itself is never opened. Nothing is reported.
    virtual void showItem(const std::string& itemPath, const std::string& fallbackFolder) = 0;

    // Opens the folder at `folderPath` (absolute, standardized). Nothing is reported.
    virtual void openFolder(const std::string& folderPath) = 0;
};

class RecordingFileManager final : public FileManagerHandOff {
public:
    struct ShownItem {
        std::string itemPath;
        std::string fallbackFolder;
        bool operator==(const ShownItem&) const = default;
    };

    void showItem(const std::string& itemPath, const std::string& fallbackFolder) override {
        shownItems.push_back({itemPath, fallbackFolder});
    }
    void openFolder(const std::string& folderPath) override { openedFolders.push_back(folderPath); }

    std::vector<ShownItem> shownItems;
    std::vector<std::string> openedFolders;
};
