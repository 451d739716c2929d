#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Sha256.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

using duplicates::test::FakeClones;
using duplicates::test::flipByte;
using duplicates::test::touchOld;
using duplicates::test::writeSeeded;
using tavrik::test::readFile;
using tavrik::test::TempDir;

namespace {

DuplicateFile recorded(const std::string& path) {
    const std::optional<FileTreeEntryMetadata> metadata = FileTreeEntryMetadata::read(AT_FDCWD, path.c_str());
    EXPECT_TRUE(metadata.has_value()) << path;
    return DuplicateScanner::fileFrom(path, metadata.value_or(FileTreeEntryMetadata{}));
}

std::optional<DuplicateDigest> digestOf(const std::string& path, bool sampled) {
    ScanCancellation cancellation;
    return DuplicateScanner::hash(recorded(path), sampled, cancellation);
}

DuplicateDigest sha256Of(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish();
}

// Whether two files of one size have equal sampled, and equal full, digests.
struct Comparison {
    bool sampledEqual = false;
    bool fullEqual = false;
};

Comparison compareWithFlip(const TempDir& dir, size_t size, int64_t flippedOffset) {
    const std::string a = writeSeeded(dir, "a-" + std::to_string(size) + "-" + std::to_string(flippedOffset), size);
    const std::string b = writeSeeded(dir, "b-" + std::to_string(size) + "-" + std::to_string(flippedOffset), size);
    flipByte(b, flippedOffset);
    const auto sampledA = digestOf(a, true), sampledB = digestOf(b, true);
    const auto fullA = digestOf(a, false), fullB = digestOf(b, false);
    EXPECT_TRUE(sampledA && sampledB && fullA && fullB);
    return {sampledA == sampledB, fullA == fullB};
}

}  // namespace

TEST(DuplicateHashing, SamplesReadHeadTailAndFromSixteenMebibytesTheMiddle) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    struct Case {
        size_t size;
        int64_t flipped;
        bool sampledEqual;
    };
    const Case cases[] = {
        {20'000'000, 1'000'000, true},              // outside every window: only the full pass tells
        {2'000'000, 1'999'999, false},              // the last byte is in the tail window
        {2'000'000, 0, false},                      // the first byte is in the head window
        {2'000'000, 65'536, true},                  // just past the head window
        {16'777'216, 8'388'608 - 32'768, false},    // the middle window's first byte
        {16'777'216, 8'388'608 - 32'769, true},     // one byte before it
        {16'777'215, 8'388'607 - 32'768, true},     // one byte short of 16 MiB: no middle window
    };
    for (const Case& c : cases) {
        const Comparison comparison = compareWithFlip(dir, c.size, c.flipped);
        EXPECT_EQ(comparison.sampledEqual, c.sampledEqual) << c.size << " bytes, flipped at " << c.flipped;
        EXPECT_FALSE(comparison.fullEqual) << c.size << " bytes, flipped at " << c.flipped;
    }
}

TEST(DuplicateHashing, DigestsAreSha256OfTheWindowsOrOfEveryByte) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    const std::string exact = writeSeeded(dir, "exact", 65'536);
    const std::string contents = readFile(exact);
    // Head and tail both start at 0.
    EXPECT_EQ(digestOf(exact, true), sha256Of(contents + contents));
    EXPECT_EQ(digestOf(exact, false), sha256Of(contents));

    const std::string larger = writeSeeded(dir, "larger", 3'000'000, 7);
    const std::string all = readFile(larger);
    EXPECT_EQ(digestOf(larger, true), sha256Of(all.substr(0, 65'536) + all.substr(3'000'000 - 65'536)));
    EXPECT_EQ(digestOf(larger, false), sha256Of(all));

    const std::string shorter = writeSeeded(dir, "shorter", 65'535);
    EXPECT_EQ(digestOf(shorter, true), std::nullopt);  // shorter than one window
    EXPECT_TRUE(digestOf(shorter, false).has_value());
}

TEST(DuplicateHashing, OnlyTheRecordedFileIsHashed) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    const std::string other = writeSeeded(dir, "other", 1'000'000, 3);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool hashed = false;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, true},
        {"modification time changed", [](const std::string& path) { touchOld(path); }},
        {"grown", [](const std::string& path) { ::truncate(path.c_str(), 1'000'001); }},
        {"deleted", [](const std::string& path) { ::unlink(path.c_str()); }},
        {"replaced by a same-size file",
         [&](const std::string& path) {
             const std::string fresh = path + ".new";
             ::link(other.c_str(), fresh.c_str());
             ::rename(fresh.c_str(), path.c_str());
         }},
        {"replaced by a link to itself",
         [](const std::string& path) {
             const std::string moved = path + ".moved";
             ::rename(path.c_str(), moved.c_str());
             ::symlink(moved.c_str(), path.c_str());
         }},
        {"replaced by a FIFO",
         [](const std::string& path) {
             ::unlink(path.c_str());
             ::mkfifo(path.c_str(), 0644);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = writeSeeded(dir, std::string("copy ") + c.what, 1'000'000);
        const DuplicateFile file = recorded(path);
        c.change(path);
        ScanCancellation cancellation;
        for (bool sampled : {true, false}) {
            EXPECT_EQ(DuplicateScanner::hash(file, sampled, cancellation).has_value(), c.hashed)
                << c.what << (sampled ? " (sampled)" : " (full)");
        }
    }

    const DuplicateFile unchanged = recorded(other);
    ScanCancellation cancelled;
    cancelled.cancel();
    EXPECT_EQ(DuplicateScanner::hash(unchanged, true, cancelled), std::nullopt);
    EXPECT_EQ(DuplicateScanner::hash(unchanged, false, cancelled), std::nullopt);
}

TEST(DuplicateHashing, MetadataMatchesEveryRecordedField) {
    FileTreeEntryMetadata seen;
    seen.mode = S_IFREG | 0644;
    seen.device = 0x1'0000'0003;  // beyond 32 bits: the whole device number counts
    seen.inode = 9;
    seen.size = 1'000'000;
    seen.modifiedSeconds = 10, seen.modifiedNanoseconds = 11;
    seen.changedSeconds = 12, seen.changedNanoseconds = 13;
    seen.birthSeconds = 14, seen.birthNanoseconds = 15;
    const DuplicateFile file = DuplicateScanner::fileFrom("/f", seen);
    EXPECT_TRUE(DuplicateScanner::metadataMatches(file, seen));

    const std::vector<std::pair<const char*, std::function<void(FileTreeEntryMetadata&)>>> changes = {
        {"folder", [](auto& m) { m.mode = S_IFDIR | 0755; }},
        {"device", [](auto& m) { m.device = 3; }},
        {"inode", [](auto& m) { m.inode += 1; }},
        {"size", [](auto& m) { m.size -= 1; }},
        {"modified", [](auto& m) { m.modifiedNanoseconds += 1; }},
        {"changed", [](auto& m) { m.changedSeconds += 1; }},
        {"born", [](auto& m) { m.birthNanoseconds += 1; }},
    };
    for (const auto& [what, change] : changes) {
        FileTreeEntryMetadata changed = seen;
        change(changed);
        EXPECT_FALSE(DuplicateScanner::metadataMatches(file, changed)) << what;
    }
}

TEST(DuplicateHashing, ReadExactlyFillsTheBufferOrSaysWhyNot) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::write(pipeFds[1], "abcdef", 6), 6);
    ScanCancellation cancellation;
    char buffer[4];
    EXPECT_EQ(DuplicateScanner::readExactly(pipeFds[0], buffer, cancellation), DuplicateScanner::ReadOutcome::complete);
    EXPECT_EQ(std::string_view(buffer, 4), "abcd");
    ::close(pipeFds[1]);
    EXPECT_EQ(DuplicateScanner::readExactly(pipeFds[0], buffer, cancellation), DuplicateScanner::ReadOutcome::ended);
    cancellation.cancel();
    EXPECT_EQ(DuplicateScanner::readExactly(pipeFds[0], buffer, cancellation),
              DuplicateScanner::ReadOutcome::cancelled);
    ::close(pipeFds[0]);
    ScanCancellation fresh;
    EXPECT_EQ(DuplicateScanner::readExactly(-1, buffer, fresh), DuplicateScanner::ReadOutcome::failed);
}

TEST(DuplicateHashing, OnlyUnchangedClonesOfOneStorageTakeNoExtraSpace) {
    const std::vector<DuplicateFile> files = {DuplicateFile{.path = "/a"}, DuplicateFile{.path = "/b"}};
    using Sharing = ClonedFileSpace::Sharing;
    struct Case {
        const char* what;
        std::map<std::string, Sharing> answers;
        bool clones;
    };
    const Case cases[] = {
        {"one storage, nothing private", {{"/a", {0, 7, 2}}, {"/b", {0, 7, 2}}}, true},
        {"one was changed", {{"/a", {0, 7, 2}}, {"/b", {4096, 7, 2}}}, false},
        {"different storages", {{"/a", {0, 7, 2}}, {"/b", {0, 8, 2}}}, false},
        {"the first is no clone", {{"/a", {0, 7, 1}}, {"/b", {0, 7, 2}}}, false},
        {"one cannot say", {{"/a", {0, 7, 2}}}, false},
        {"nobody can say", {}, false},
    };
    for (const Case& c : cases) {
        const FakeClones source(c.answers);
        EXPECT_EQ(DuplicateScanner::areUnchangedClones(files, source), c.clones) << c.what;
    }
    const FakeClones any({{"/a", {0, 7, 2}}});
    EXPECT_FALSE(DuplicateScanner::areUnchangedClones({}, any));
    EXPECT_FALSE(DuplicateScanner::areUnchangedClones(files));  // the system source never answers
}
