/*
 * Maps a folder tree into nodes, keeping a limited number of the largest children of each folder
 * and adding the rest up in one summary node. Each mapped folder is a FolderLevel on the call
 * stack: it lists the folder, classifies the entries, walks subfolders one at a time and adds
 * their totals to its own. Folders past the mapped depth and opaque ones go to the deep
 * measurement instead. While a child is being walked, its partial nodes climb through the parent
 * pointers, each level wrapping them in a partial node of its own, until the start hands them to
 * the sink.
 */
#include "Scanning/DirectoryWalk.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Scanning/DeepMeasurement.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/OpaqueFolderPolicy.h"

namespace DiskScanner {

// Larger comes first and equal sizes go by path, so the order does not depend on the order the
// entries were met in.
bool ranksHigher(const DiskNode& a, const DiskNode& b) {
    return a.bytes > b.bytes || (a.bytes == b.bytes && a.path < b.path);
}

void sortByRank(std::vector<DiskNodePtr>& nodes) {
    std::sort(nodes.begin(), nodes.end(),
              [](const DiskNodePtr& a, const DiskNodePtr& b) { return ranksHigher(*a, *b); });
}

namespace {

// Index of the lowest-ranked item by `ranksHigher(a, b)`: a later item replaces the current
// one only when it ranks strictly lower.
template <typename Item, typename RanksHigher>
size_t lowestRankIndex(const std::vector<Item>& items, const RanksHigher& ranksHigher) {
    size_t lowest = 0;
    for (size_t index = 1; index < items.size(); ++index) {
        if (ranksHigher(items[lowest], items[index])) lowest = index;
    }
    return lowest;
}

}  // namespace

// Puts a node among the visible ones or adds its bytes to `hidden`; a node pushed out has its
// bytes added there too, so no bytes are lost. The list is left unsorted.
void keepLargest(const DiskNodePtr& node, std::vector<DiskNodePtr>& visible, int64_t& hidden) {
    if (visible.size() < kVisibleChildren) {
        visible.push_back(node);
        return;
    }
    DiskNodePtr& lowest = visible[lowestRankIndex(
        visible, [](const DiskNodePtr& a, const DiskNodePtr& b) { return ranksHigher(*a, *b); })];
    if (ranksHigher(*node, *lowest)) {
        hidden += lowest->bytes;
        lowest = node;
    } else {
        hidden += node->bytes;
    }
}

DiskNodePtr makeSummaryNode(const std::string& folderPath, int64_t bytes, DiskCategory category,
                            bool isPartial, PathSet excludedPaths, NodeArena* arena) {
    DiskNode summary;
    summary.path = ScanWalk::childPath(folderPath, "__other");
    summary.name = "Other";
    summary.bytes = bytes;
    summary.category = category;
    summary.isSummary = true;
    summary.isPartial = isPartial;
    summary.excludedPaths = std::move(excludedPaths);
    return makeNode(std::move(summary), arena);
}

namespace {

// The running state of one mapped folder. A child folder's walk holds a pointer to its
// parent's level, through which its partial nodes travel up as partial nodes of every
// ancestor; nothing of a level changes when a partial node passes through it.
class FolderLevel {
public:
    // Walks `folder`: a folder below the mapped depth or an opaque folder goes to the deep
    // measurement, any other is mapped by a level of its own.
    static DiskNodePtr walk(FolderTarget& folder, int depth, const PathSet& excluded,
                            const FolderLevel* parent, const PartialNodeCallback& sink,
                            const WalkEnvironment& environment, WalkState& state) {
        // An opaque folder is measured as a whole at any depth, even as the start of the walk.
        if (depth > kMappedDepth || OpaqueFolderPolicy::kind(folder.path, environment.folders)) {
            if (parent == nullptr) return scanDeepDirectory(folder, environment, state, sink);
            // The lambda borrows the parent level, which stays on the call stack until this walk
            // returns.
            PartialNodeCallback toParent = [parent](const DiskNodePtr& node) { parent->forward(node); };
            return scanDeepDirectory(folder, environment, state, toParent);
        }
        return FolderLevel(folder, depth, excluded, parent, sink, environment, state).run();
    }

    // Receives a partial node of a child folder still being walked and passes a partial node
    // of this folder, with that child taking part, up to the walk's start.
    void forward(const DiskNodePtr& childPartial) const { send(partialNode(&childPartial)); }

private:
    FolderLevel(FolderTarget& folder, int depth, const PathSet& excluded, const FolderLevel* parent,
                const PartialNodeCallback& sink, const WalkEnvironment& environment, WalkState& state)
        : folder_(folder),
          depth_(depth),
          excluded_(excluded),
          parent_(parent),
          sink_(sink),
          environment_(environment),
          state_(state),
          name_(ScanWalk::folderName(folder.path)),
          category_(folder.categories.category()) {}

    DiskNodePtr run() {
        const std::optional<FileKey> identity = ScanWalk::admitFolder(folder_, environment_, state_);
        // A folder that is not admitted gives a node of 0 bytes, which takeFolder does not show.
        if (!identity) return emptyNode();
        identity_ = *identity;
        if (state_.throttle.progressDue()) state_.reportProgress(displayText());
        watch_ = ScanWalk::watchFolder(folder_, environment_);

        // Listings are stacked in one arena: whatever this folder and its children append lies
        // from here on and is dropped by truncating to this offset.
        const size_t listingStart = state_.listing.end();
        // Kept open while the children are taken, since they are reached relative to this
        // descriptor.
        const OwnedDescriptor fd = ScanWalk::listFolder(folder_, environment_, state_);
        if (!fd.isOpen()) return emptyNode();
        if (folder_.listedIdentity &&
            !ScanWalk::confirmListedIdentity(fd.get(), identity_, folder_.parentInode, environment_, state_)) {
            state_.listing.truncate(listingStart);
            return emptyNode();
        }
        takeChildren(fd.get(), listingStart, state_.listing.end());
        // Files among the visible children are known only by their offset in the listing, so their
        // nodes must be made before the listing is truncated.
        std::vector<DiskNodePtr> shown = visibleNodes();
        state_.listing.truncate(listingStart);
        return finish(std::move(shown));
    }

    void takeChildren(int fd, size_t listingStart, size_t listingEnd) {
        // Stays empty when the entries are taken in listing order; otherwise it holds their
        // offsets in the order to visit them.
        std::vector<size_t> offsets;
        if (hasPriorityOrder(folder_.path, environment_.folders.home)) {
            std::vector<std::string_view> names;
            for (size_t offset = listingStart; offset < listingEnd;) {
                DirectoryListing::Entry entry = state_.listing.entry(offset);
                offsets.push_back(offset);
                names.push_back(entry.name);
                offset = entry.next;
            }
            // The order comes as indices into `names`, which runs parallel to `offsets`: the order
            // 2, 0, 1 over offsets 0, 32, 64 gives 64, 0, 32. The names are views into the arena,
            // and nothing is appended while they are in use.
            std::vector<size_t> order = prioritizedOrder(names, folder_.path, environment_.folders.home);
            std::vector<size_t> ordered;
            ordered.reserve(order.size());
            for (size_t index : order)
                ordered.push_back(offsets[index]);
            offsets = std::move(ordered);
        }
        size_t position = 0;
        // Follows the listing from entry to entry, or steps through `offsets` when there is a
        // priority order. An empty folder has no offsets in either case and ends at the first
        // test.
        for (size_t offset = listingStart;;) {
            size_t current;
            if (offsets.empty()) {
                if (offset >= listingEnd) break;
                current = offset;
            } else {
                if (position >= offsets.size()) break;
                current = offsets[position++];
            }
            // Cancelling ends the loop only; run still makes a node of what was counted so far.
            if (environment_.cancelled()) break;
            const DirectoryListing::Entry entry = state_.listing.entry(current);
            // Read before the entry is handled: a child's walk may move the arena and leave
            // entry.name dangling, while offsets stay good.
            offset = entry.next;
            // Testing for an empty set first spares building a path for every entry.
            if (!excluded_.empty() && excluded_.contains(ScanWalk::childPath(folder_.path, entry.name)))
                continue;
            struct stat info;  // classify fills it before anything reads it
            ScanWalk::OpenedFolder opened;
            switch (
                ScanWalk::classify(fd, folder_.path, &identity_, entry, info, opened, environment_, state_)) {
                case ScanWalk::EntryKind::skipped:
                    break;
                case ScanWalk::EntryKind::folder:
                    takeFolder(fd, entry, info, opened);
                    break;
                case ScanWalk::EntryKind::file:
                    takeFile(current, entry, info);
                    break;
            }
        }
    }

    void takeFolder(int fd, const DirectoryListing::Entry& entry, const struct stat& info,
                    ScanWalk::OpenedFolder& opened) {
        FolderTarget child = FolderTarget::child(folder_, fd, entry.name, environment_);
        // Points into the caller's loop, which waits until the child's walk is done.
        child.info = &info;
        child.opened = std::move(opened.fd);
        child.listedIdentity = opened.listedIdentity;
        child.parentInode = identity_.inode;
        child.parentWatch = watch_;
        // Static because the child level keeps a reference to it. Exclusions apply to the direct
        // children of the start folder, so levels below get none.
        static const PathSet kNoExclusions;
        DiskNodePtr node = walk(child, depth_ + 1, kNoExclusions, this, sink_, environment_, state_);
        // Added only once the child is finished. Until then its bytes appear solely in partial
        // nodes, so they are not counted twice.
        total_ += node->bytes;
        if (node->bytes <= 0) return;
        // Read out first, because the node is moved away in the next statement.
        const int64_t bytes = node->bytes;
        offer(Visible{std::move(node), 0, bytes});
        if (state_.throttle.partialDue()) send(partialNode(nullptr));
    }

    void takeFile(size_t offset, const DirectoryListing::Entry& entry, const struct stat& info) {
        const ScanWalk::MeasuredFile file =
            ScanWalk::measureFile(info, folder_.path, entry.name, environment_, state_);
        if (file.result == ScanWalk::FileResult::skipped) return;
        // A further link to a file already counted adds no bytes, but still lets progress be
        // reported.
        if (file.result == ScanWalk::FileResult::furtherLink) {
            if (state_.throttle.progressDue()) state_.reportProgress(displayText());
            return;
        }
        total_ += file.bytes;
        // Only the offset is kept, which stays valid because children's listings are appended
        // after this folder's and removed again.
        if (file.bytes > 0) offer(Visible{nullptr, offset, file.bytes});
        const ScanProgressThrottle::Updates updates = state_.throttle.fileUpdates(file.bytes > 0);
        if (updates.progress) state_.reportProgress(displayText());
        if (updates.partial) send(partialNode(nullptr));
    }

    // One of the visible children so far: a node, or a file of this folder's listing, whose node
    // is made only when a node of this folder is. Most of a large folder's files are shown for a
    // while and then pushed out by larger ones; they cost no node.
    struct Visible {
        // None: the file whose entry is at `entry` in the listing, until a node is wanted.
        mutable DiskNodePtr node;
        // Read only while `node` is null; 0 for a folder, whose node is there from the start.
        size_t entry = 0;
        int64_t bytes = 0;
    };

    // The view may point into the arena, so it must not be kept across an append.
    std::string_view nameOf(const Visible& child) const {
        return child.node ? std::string_view(child.node->name) : state_.listing.entry(child.entry).name;
    }
    // `ranksHigher` for two children of this folder: siblings share the folder's path, so
    // comparing names compares paths.
    bool ranksAbove(const Visible& child, const Visible& other) const {
        return child.bytes > other.bytes || (child.bytes == other.bytes && nameOf(child) < nameOf(other));
    }

    // Keeps the highest-ranked children and remembers where the lowest of them is, so a child that
    // does not make it costs one comparison; the list is searched again only after a replacement.
    void offer(Visible child) {
        if (visible_.size() < kVisibleChildren) {
            visible_.push_back(std::move(child));
            // For sizes 50, 20 and 30 the index goes to 0, then to 1, and stays at 1.
            if (!smallestIndex_ || ranksAbove(visible_[*smallestIndex_], visible_.back())) {
                smallestIndex_ = visible_.size() - 1;
            }
            return;
        }
        // The first child offered sets the index, so a full list has one as long as
        // kVisibleChildren is above zero.
        Visible& lowest = visible_[*smallestIndex_];
        if (ranksAbove(child, lowest)) {
            hidden_ += lowest.bytes;
            lowest = std::move(child);
            smallestIndex_ = lowestRankIndex(
                visible_, [this](const Visible& a, const Visible& b) { return ranksAbove(a, b); });
        } else {
            hidden_ += child.bytes;
        }
    }

    // Makes a file's node on first demand and stores it in the child, so later partial nodes and
    // the final one share it. The first call for a file needs the folder's listing still in the
    // arena.
    const DiskNodePtr& nodeOf(const Visible& child) const {
        if (child.node) return child.node;
        const std::string_view name = state_.listing.entry(child.entry).name;
        DiskNode node;
        node.path = ScanWalk::childPath(folder_.path, name);
        node.name = std::string(name);
        node.bytes = child.bytes;
        node.category = folder_.categories.child(folder_.path, name, environment_.folders.home).category();
        child.node = state_.make(std::move(node));
        return child.node;
    }

    // The visible children as nodes; made while the folder's listing is at hand.
    std::vector<DiskNodePtr> visibleNodes() const {
        std::vector<DiskNodePtr> nodes;
        // One place more than the children, for the summary node that may be added.
        nodes.reserve(visible_.size() + 1);
        for (const Visible& child : visible_)
            nodes.push_back(nodeOf(child));
        return nodes;
    }

    // Names what the summary does not stand for: the folder's own exclusions and the children
    // shown beside it. The views borrow from the nodes in `shown`, which must outlive the building
    // of the set.
    PathSet summaryExclusions(const std::vector<DiskNodePtr>& shown) const {
        std::vector<std::string_view> paths(excluded_.begin(), excluded_.end());
        paths.reserve(paths.size() + shown.size());
        for (const DiskNodePtr& node : shown)
            paths.push_back(node->path);
        return PathSet::of(std::move(paths));
    }

    // A snapshot of the folder as counted so far, with the child in flight if one is given. It
    // works on copies of the totals: with 100 bytes counted and 40 in flight it reports 140, and
    // total_ stays 100.
    DiskNodePtr partialNode(const DiskNodePtr* inFlight) const {
        std::vector<DiskNodePtr> children = visibleNodes();
        int64_t hidden = hidden_;
        int64_t bytes = total_;
        if (inFlight && (*inFlight)->bytes > 0) {
            bytes += (*inFlight)->bytes;
            keepLargest(*inFlight, children, hidden);
        }
        if (hidden > 0) {
            // The exclusions are gathered before the summary joins `children`, so it does not
            // exclude itself.
            children.push_back(
                makeSummaryNode(folder_.path, hidden, category_, true, summaryExclusions(children), state_.nodes));
        }
        // Sorted with the summary already in the list, so the summary takes its place by size like
        // any child.
        sortByRank(children);
        return folderNode(bytes, std::move(children), true);
    }

    // Goes up one level, where forward wraps the node and sends it on; only the start of the walk,
    // which has no parent, reaches the sink, and the sink may be empty.
    void send(const DiskNodePtr& node) const {
        if (parent_) {
            parent_->forward(node);
        } else if (sink_) {
            sink_(node);
        }
    }

    DiskNodePtr finish(std::vector<DiskNodePtr> children) {
        if (environment_.isDiscovered(folder_.path, name_)) {
            // The full total, including the bytes that end up in the summary.
            state_.discoveredDirectories[folder_.path] = total_;
        }
        if (hidden_ > 0) {
            children.push_back(
                makeSummaryNode(folder_.path, hidden_, category_, false, summaryExclusions(children), state_.nodes));
        }
        sortByRank(children);
        return folderNode(total_, std::move(children), false);
    }

    // The start and its direct children show their bare name; deeper folders show text made from
    // the path.
    std::string displayText() const { return depth_ <= 1 ? name_ : ScanWalk::displayText(folder_.path); }

    DiskNodePtr emptyNode() const { return folderNode(0, {}, false); }

    DiskNodePtr folderNode(int64_t bytes, std::vector<DiskNodePtr> children, bool isPartial) const {
        return ScanWalk::folderNode(folder_.path, name_, bytes, category_, std::move(children), isPartial,
                                    state_.nodes);
    }

    FolderTarget& folder_;
    const int depth_;
    // A reference, as are the other borrowed members: what they refer to must outlive the level.
    const PathSet& excluded_;
    // Null for the start of the walk.
    const FolderLevel* parent_;
    const PartialNodeCallback& sink_;
    const WalkEnvironment& environment_;
    WalkState& state_;
    const std::string name_;
    const DiskCategory category_;
    int watch_ = ScanFolderWatches::kUnwatched;
    FileKey identity_;  // the folder's, once admitted
    // Finished children and counted files; a child still being walked is not in it.
    int64_t total_ = 0;
    // The bytes of children pushed out of visible_ or never let in, which become the summary's
    // size.
    int64_t hidden_ = 0;
    // Unsorted; the nodes made from it are sorted when a folder node is built.
    std::vector<Visible> visible_;
    // Where the lowest-ranked visible child is; none until the first is offered.
    std::optional<size_t> smallestIndex_;
};

}  // namespace

DiskNodePtr scanDirectory(FolderTarget& folder, int depth, const PathSet& excludingRootPaths,
                          const WalkEnvironment& environment, WalkState& state,
                          const PartialNodeCallback& partial) {
    static const PathSet kNoExclusions;
    // Exclusions count only when the walk starts at depth 0; a start at another depth ignores
    // them.
    return FolderLevel::walk(folder, depth, depth == 0 ? excludingRootPaths : kNoExclusions, nullptr, partial,
                             environment, state);
}

}  // namespace DiskScanner
