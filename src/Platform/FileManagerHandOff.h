#pragma once
// The outside effect behind "reveal in the file manager" and "open the folder": a small interface so
// the callers can be tested without a desktop. `DesktopFileManager` (tavrik_models) is the real one
// over D-Bus and the desktop's URL handler; `RecordingFileManager` records the requests for tests.
// Deciding *what* to show (the nearest existing folder and so on) is FinderActions' job; an
// implementation only passes the request on, and says when nothing took it. Called on the main
// thread.

#include <functional>
#include <string>
#include <vector>

class FileManagerHandOff {
public:
    // Told on the main thread, at most once per request and perhaps after the call returned, when
    // nothing took a request: no file manager answered and nothing here opens folders. It gets
    // the folder that was to be shown.
    using Unanswered = std::function<void(const std::string& folder)>;

    virtual ~FileManagerHandOff() = default;

    // Asks the file manager for a window with the item at `itemPath` selected. When it cannot be
    // asked or refuses, `fallbackFolder` is opened instead. Both are absolute, standardized paths;
    // the fallback is always a folder, so the item itself is never opened. When neither shows
    // anything, `unanswered` is told (the notice when it is empty).
    virtual void showItem(const std::string& itemPath, const std::string& fallbackFolder, Unanswered unanswered) = 0;

    // Opens the folder at `folderPath` (absolute, standardized); `unanswered` as for showItem.
    virtual void openFolder(const std::string& folderPath, Unanswered unanswered) = 0;

    // What a request without an `unanswered` of its own tells when nothing took it; nothing
    // when empty. The application sets one that says so on screen.
    void setUnansweredNotice(Unanswered notice) { notice_ = std::move(notice); }

protected:
    // Whom to tell that nothing took a request: `unanswered`, or the notice when it is empty
    // (empty when both are).
    Unanswered orNotice(Unanswered unanswered) const { return unanswered ? unanswered : notice_; }

private:
    Unanswered notice_;
};

class RecordingFileManager final : public FileManagerHandOff {
public:
    struct ShownItem {
        std::string itemPath;
        std::string fallbackFolder;
        bool operator==(const ShownItem&) const = default;
    };

    void showItem(const std::string& itemPath, const std::string& fallbackFolder, Unanswered unanswered) override {
        shownItems.push_back({itemPath, fallbackFolder});
        if (const Unanswered tell = orNotice(std::move(unanswered)); tell && !answers) tell(fallbackFolder);
    }
    void openFolder(const std::string& folderPath, Unanswered unanswered) override {
        openedFolders.push_back(folderPath);
        if (const Unanswered tell = orNotice(std::move(unanswered)); tell && !answers) tell(folderPath);
    }

    std::vector<ShownItem> shownItems;
    std::vector<std::string> openedFolders;
    // False: as a desktop where no file manager answers (every request goes unanswered at once).
    bool answers = true;
};
