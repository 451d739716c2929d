#pragma once
// A share of the test's own: a file system mounted through FUSE at a folder, answered by a thread
// of this process speaking the kernel's FUSE protocol itself (no library), as a network share's
// client would. It shows read-only folders (those named when it is made, each empty). Every
// request can be answered late (a slow share) or, once held, never (a hard NFS mount whose server
// went away): a look-up there then waits in the kernel, as on a real share, until the share is
// ended, when every waiting request fails.
//
// Mounting needs the right to mount (root in a mount namespace of its own: tests run this in a
// child started through `unshare --mount`, so that nothing mounted outlives it) and /dev/fuse.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tavrik::test {

class FuseShare {
public:
    // Mounts the share at `folder` (an existing empty folder) with `folders` in it; `ready()` says
    // whether it is mounted, `whyNot()` why not.
    FuseShare(const std::string& folder, std::vector<std::string> folders);
    // Ends the connection (what waits on the share fails from then on) and unmounts it.
    ~FuseShare();
    FuseShare(const FuseShare&) = delete;
    FuseShare& operator=(const FuseShare&) = delete;

    bool ready() const { return ready_; }
    const std::string& whyNot() const { return whyNot_; }

    // Each answer from now on comes `delay` after its request.
    void answerAfter(std::chrono::milliseconds delay) { delayMs_ = static_cast<int>(delay.count()); }
    // From now on no request is taken up, nor answered.
    void hold() { held_ = true; }
    // Requests the share has been sent so far (its own set-up excluded).
    int requests() const { return requests_.load(); }

private:
    void serve();
    void answer(const char* request, size_t length);

    std::string folder_;
    std::vector<std::string> folders_;
    int device_ = -1;
    int wake_[2] = {-1, -1};
    bool ready_ = false;
    std::string whyNot_;
    std::atomic<int> delayMs_{0};
    std::atomic<bool> held_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread server_;
};

}  // namespace tavrik::test
