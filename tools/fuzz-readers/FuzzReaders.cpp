// Mutation loop over the readers of bytes that come from outside the process: saved scans, the
// widget digest, the tracked-folder list, the activity archive, the settings file and its values,
// the update feed, crash reports as the launch search reads them, Trash info files, the desktop's
// MIME associations (mimeapps.list, mimeinfo.cache), the single-instance request, the report
// service's answer to a refused report and the widget host's reload requests. Each target starts
// from valid inputs of its own, mutates them at random (bit flips, interesting integers, inserted
// tokens, splices, the binary property list trailer) and keeps inputs that are accepted as new
// seeds.
//
// Every input must come back without a crash, within the hang limit, without the heap growing
// past a fixed multiple of the input's size and with the resident set under its cap. What a reader accepts must also encode
// again and read back the same. On any failure the input is written to fuzz-failure-<target>.bin
// in the working folder and the process stops with status 1.
//
//   fuzz-readers [--seconds N | --iterations N] [--seed S] [--target NAME] [--hang-seconds N]
//                [--slowest-to FOLDER]   (writes each target's slowest input there)
//                [--replay FILE]         (runs one saved input through the targets, timed)

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Persistence/ScanCache.h"
#include "Persistence/ScanCacheArchive.h"
#include "Persistence/WidgetDigest.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Settings.h"
#include "Platform/TrashInfo.h"
#include "Platform/UrlSchemeHandlers.h"
#include "Support/CrashReportSearch.h"
#include "Support/CrashReportSheetRules.h"
#include "Support/UpdateFeed.h"
#include "Support/WebAddress.h"
#include "Tools/AIStorage/AIStorageCustomLocation.h"
#include "Tools/Activity/ActivityArchiveFile.h"
#ifdef TAVRIK_FUZZ_MODELS
#include "Platform/SingleInstance.h"
#include "Support/CrashReportManager.h"
#endif
#ifdef TAVRIK_FUZZ_WIDGET_HOST
#include "Platform/LocalSocketWidgetCenter.h"
#include "Widget/Host/ReloadListener.h"
#endif

// --- heap accounting --------------------------------------------------------------------------
// Without a sanitizer (which brings its own allocator) every allocation of the process, the
// property-list library's included, passes through here, so the peak of live bytes while one
// input is read can be checked.
#if defined(__SANITIZE_ADDRESS__)
#define TAVRIK_FUZZ_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIK_FUZZ_HEAP 0
#endif
#endif
#ifndef TAVRIK_FUZZ_HEAP
#define TAVRIK_FUZZ_HEAP 1
#endif

namespace {
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
}  // namespace

#if TAVRIK_FUZZ_HEAP
namespace {

void counted(void* block) {
    if (!block) return;
    const int64_t now = liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                        static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void released(void* block) {
    if (block) liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) noexcept {
    void* block = __libc_malloc(size);
    counted(block);
    return block;
}
void* calloc(size_t count, size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    counted(block);
    return block;
}
void* realloc(void* old, size_t size) noexcept {
    released(old);
    void* block = __libc_realloc(old, size);
    counted(block ? block : (size == 0 ? nullptr : old));
    return block;
}
void free(void* block) noexcept {
    released(block);
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    counted(block);
    return block;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
}
#endif

namespace {

// The heap a reader may take for one input: this many bytes per input byte, plus a fixed
// allowance. Decoded nodes cost a few hundred bytes each and the parser refuses more nodes
// than input bytes, so a sound reader stays well below.
constexpr int64_t kHeapPerInputByte = 1024;
constexpr int64_t kHeapAllowance = 8 << 20;
// The whole process's resident set, whatever the target; inputs are at most 1 MiB. Under a
// sanitizer, whose shadow memory and quarantine take their own share, four times as much.
constexpr long kResidentCapKiB = TAVRIK_FUZZ_HEAP ? 256 * 1024 : 1024 * 1024;

long residentPeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// --- the input in flight, for the crash and hang reports ------------------------------------------

std::string currentTarget;
const std::string* currentInput = nullptr;
std::atomic<int64_t> inputStartedNs{0};

void saveInput(const char* why) {
    const std::string name = "fuzz-failure-" + currentTarget + ".bin";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0 && currentInput) {
        ssize_t ignored = ::write(fd, currentInput->data(), currentInput->size());
        (void)ignored;
    }
    if (fd >= 0) ::close(fd);
    const std::string line = std::string("fuzz-readers: ") + why + " in target " + currentTarget +
                             "; input saved to " + name + "\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
}

// Only for the report before the process ends: the allocations here cannot matter any more.
void onFatalSignal(int signal) {
    saveInput(signal == SIGABRT ? "abort" : "crash");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

[[noreturn]] void fail(const std::string& why) {
    saveInput(why.c_str());
    std::_Exit(1);
}

int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- mutation ------------------------------------------------------------------------------------

class Mutator {
public:
    explicit Mutator(uint64_t seed) : random_(seed) {}

    size_t below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(random_() % bound); }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    std::string mutate(const std::vector<std::string>& corpus, const std::vector<std::string>& tokens) {
        std::string data = corpus[below(corpus.size())];
        const size_t steps = 1 + below(chance(20) ? 16 : 4);
        for (size_t step = 0; step < steps; ++step) apply(data, corpus, tokens);
        return data;
    }

private:
    void apply(std::string& data, const std::vector<std::string>& corpus, const std::vector<std::string>& tokens) {
        static const uint64_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0xFFFF, 0x10000,
                                               0x7FFFFFFF, 0xFFFFFFFF, 0x100000000ULL, 0x7FFFFFFFFFFFFFFFULL,
                                               0xFFFFFFFFFFFFFFFFULL};
        switch (below(data.empty() ? 2 : 11)) {
            case 0: {  // insert a token
                const std::string& token = tokens[below(tokens.size())];
                data.insert(below(data.size() + 1), token);
                break;
            }
            case 1: {  // insert random bytes
                std::string bytes(1 + below(16), '\0');
                for (char& c : bytes) c = static_cast<char>(random_());
                data.insert(below(data.size() + 1), bytes);
                break;
            }
            case 2:
                data[below(data.size())] ^= static_cast<char>(1u << below(8));
                break;
            case 3:
                data[below(data.size())] = static_cast<char>(random_());
                break;
            case 4: {  // an interesting big-endian integer of 1, 2, 4 or 8 bytes
                const size_t width = size_t{1} << below(4);
                if (data.size() < width) break;
                const uint64_t value = interesting[below(std::size(interesting))];
                const size_t at = below(data.size() - width + 1);
                for (size_t i = 0; i < width; ++i) data[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
                break;
            }
            case 5: {  // the binary trailer: sizes, counts and offsets
                if (data.size() < 40 || data.compare(0, 6, "bplist") != 0) break;
                const size_t at = data.size() - 32 + 6 + below(26);
                data[at] = chance(50) ? static_cast<char>(random_()) : static_cast<char>(data[at] + (chance(50) ? 1 : -1));
                break;
            }
            case 6: {  // erase a range
                const size_t at = below(data.size());
                data.erase(at, 1 + below(std::min<size_t>(64, data.size() - at)));
                break;
            }
            case 7: {  // repeat a range
                const size_t at = below(data.size());
                const std::string chunk = data.substr(at, 1 + below(64));
                data.insert(below(data.size() + 1), chunk);
                break;
            }
            case 8: {  // splice with another seed
                const std::string& other = corpus[below(corpus.size())];
                if (other.empty()) break;
                const size_t from = below(other.size());
                data = data.substr(0, below(data.size() + 1)) + other.substr(from);
                break;
            }
            case 9:
                data.resize(below(data.size() + 1));
                break;
            case 10: {  // a marker byte's count nibble
                const size_t at = below(data.size());
                data[at] = static_cast<char>((data[at] & 0xF0) | below(16));
                break;
            }
        }
    }

    std::mt19937_64 random_;
};

// --- targets -------------------------------------------------------------------------------------

struct Target {
    std::string name;
    std::vector<std::string> seeds;
    std::vector<std::string> tokens;
    // Reads one input; true when it was accepted. Calls fail() when a property breaks.
    std::function<bool(const std::string&)> read;
};

const std::vector<std::string> kPropertyListTokens = {
    "<dict>", "</dict>", "<array>", "</array>", "<key>", "</key>", "<string>", "</string>",
    "<integer>", "</integer>", "<real>", "</real>", "<date>", "</date>", "<data>", "</data>",
    "<true/>", "<false/>", "<array/>", "<dict/>", "&#0;", "&#x0;", "&amp;", "&lt;", "&#1114111;",
    "<!--", "-->", "<![CDATA[", "]]>", "<?xml", "<!DOCTYPE plist>", std::string(1, '\0'),
    "<integer>-9223372036854775808</integer>", "<integer>18446744073709551616</integer>",
    "<real>nan</real>", "<date>9999-12-31T23:59:59Z</date>", "<date>0000-00-00T00:00:00Z</date>",
    "<data>AAAA</data>", "<data>=</data>", "\xff\xfe", "\xf4\x8f\xbc\x80", "\xc0\x80",
    "bplist00", std::string("\x5f\x10\xff", 3), std::string("\x6f\x13\xff\xff\xff\xff", 6),
    std::string("\xaf\x13\x7f\xff\xff\xff", 6), std::string("\xdf\x10\xff", 3), std::string("\x33", 1),
    std::string("\x13\x80\x00\x00\x00\x00\x00\x00\x00", 9),
};

ScanSnapshot sampleSnapshot(const std::string& scope) {
    DiskNode root;
    root.path = scope;
    root.name = "home";
    root.isDirectory = true;
    for (int i = 0; i < 17; ++i) {
        DiskNode child;
        child.name = i % 3 == 0 ? "caf\xc3\xa9-" + std::to_string(i) : "bad\xff-" + std::to_string(i);
        child.path = scope + "/" + child.name;
        child.bytes = 1000 - i;
        child.isDirectory = i % 2 == 0;
        child.category = i % 4 == 0 ? DiskCategory::build : DiskCategory::files;
        if (i == 0) {
            DiskNode grandchild;
            grandchild.name = "deep";
            grandchild.path = child.path + "/deep";
            grandchild.bytes = 5;
            child.children.push_back(makeNode(std::move(grandchild)));
        }
        root.bytes += child.bytes;
        root.children.push_back(makeNode(std::move(child)));
    }
    DiskNode other;
    other.path = scope + "/__other";
    other.name = "Other";
    other.bytes = 3;
    other.isSummary = true;
    other.excludedPaths = {scope + "/caf\xc3\xa9-0", scope + "/bad\xff-1"};
    root.children.push_back(makeNode(std::move(other)));

    ScanSnapshot snapshot;
    snapshot.root = makeNode(std::move(root));
    snapshot.volume = {100'000, 1'000'000};
    snapshot.discoveredDirectories = {{scope + "/node_modules", 42}, {scope + "/bad\xff-1", 7}};
    snapshot.largestFiles = {{scope + "/big.iso", 700'000}};
    snapshot.visitedFolderCount = 9;
    snapshot.visitedFileCount = 31;
    snapshot.unreadableItems = 1;
    snapshot.unreadablePaths = {scope + "/locked"};
    snapshot.unreadableReasons = std::map<std::string, std::string>{{scope + "/locked", "Access denied"}};
    snapshot.finishedAt = Timestamp(std::chrono::microseconds(1'765'432'109'876'543));
    return snapshot;
}

std::string asXml(const std::string& binary) {
    PropertyList::Node root = PropertyList::parse(binary);
    return root ? PropertyList::toXml(root.get()) : std::string();
}

Target savedScanTarget() {
    Target target{"saved-scan", {}, kPropertyListTokens, {}};
    ScanCache::Archive archive{ScanCache::kArchiveVersion, "/home/fuzz",
                               ScanCache::RootIdentity{{64769, 1234}, "/home/fuzz", {64769, 1234}},
                               sampleSnapshot("/home/fuzz")};
    const std::string binary = ScanCache::encodeArchive(archive);
    target.seeds = {binary, asXml(binary)};
    target.read = [](const std::string& bytes) {
        std::optional<ScanCache::Archive> archive = ScanCache::decodeArchive(bytes);
        if (!archive) return false;
        // What was read must be written again, and read back the same.
        const std::string again = ScanCache::encodeArchive(*archive);
        std::optional<ScanCache::Archive> back = ScanCache::decodeArchive(again);
        if (again.empty() || !back) fail("an accepted saved scan does not encode again");
        if (ScanCache::encodeArchive(*back) != again) fail("a saved scan reads back differently");
        return true;
    };
    return target;
}

Target digestTarget() {
    Target target{"digest", {}, kPropertyListTokens, {}};
    WidgetDigest full;
    full.scopeName = "Home \xff folder";
    full.isHomeFolder = true;
    full.freeBytes = 1;
    full.totalBytes = 2;
    full.mappedBytes = 3;
    full.safeBytes = 4;
    full.safeCount = 5;
    full.reviewCount = 6;
    full.scannedAt = Timestamp(std::chrono::seconds(1'709'647'620));
    full.unreadableItems = 7;
    full.needsRefresh = true;
    full.isSavedMap = false;
    full.scanState = WidgetScanState::scanning;
    full.scanStateChangedAt = full.scannedAt;
    full.hasCompletedScan = true;
    full.activeScanScopeName = "Projects";
    full.movedToTrashBytes = 9;
    WidgetDigest minimal;
    minimal.scopeName = "Disk";
    target.seeds = {full.toBinary(), asXml(full.toBinary()), minimal.toBinary(), asXml(minimal.toBinary())};
    target.read = [](const std::string& bytes) {
        std::optional<WidgetDigest> digest = WidgetDigest::fromBytes(bytes);
        if (!digest) return false;
        std::optional<WidgetDigest> back = WidgetDigest::fromBytes(digest->toBinary());
        if (!back || !(*back == *digest)) fail("an accepted digest reads back differently");
        return true;
    };
    return target;
}

Target trackedFoldersTarget() {
    Target target{"tracked-folders", {}, kPropertyListTokens, {}};
    const std::string list = AIStorageCustomLocationCoding::encodeList(
        {{"/home/fuzz/models", AIStorageToolID::other, AIStorageKind::appData},
         {"/home/fuzz/bad\xff", AIStorageToolID::other, AIStorageKind::appData}});
    target.seeds = {list, asXml(list)};
    target.read = [](const std::string& bytes) {
        using namespace AIStorageCustomLocationCoding;
        std::optional<std::vector<AIStorageCustomLocation>> locations = decodeList(bytes);
        if (locations && decodeList(encodeList(*locations)) != locations)
            fail("an accepted folder list reads back differently");
        // The stored form keeps what it cannot decode and writes it back unchanged; an element
        // whose text is not even valid UTF-16 (none that any version writes) cannot be written
        // again and is dropped.
        std::optional<AIStorageStoredList> stored = decodeStoredList(bytes);
        if (stored) {
            std::optional<AIStorageStoredList> back =
                decodeStoredList(encodeStoredList(stored->locations, stored->undecodedElements));
            const auto writable = std::count_if(stored->undecodedElements.begin(), stored->undecodedElements.end(),
                                                [](const std::string& element) { return !element.empty(); });
            if (!back || back->locations != stored->locations ||
                static_cast<std::ptrdiff_t>(back->undecodedElements.size()) != writable) {
                fail("a stored folder list reads back differently");
            }
        }
        return locations.has_value() || stored.has_value();
    };
    return target;
}

Target activityTarget() {
    Target target{"activity", {}, kPropertyListTokens, {}};
    auto at = [](int64_t seconds) { return Timestamp(std::chrono::seconds(seconds)); };
    ActivityArchive archive;
    archive.snapshots = {{at(1'700'000'000), -40, 9'000, 3}, {at(1'699'900'000), 50, 8'000, 0}};
    archive.downloads = {{"/home/fuzz/Downloads/caf\xc3\xa9.zip", 4096, at(1'699'999'000), at(1'699'998'000),
                          0x1234'5678'9abc'def0ULL, 0xfedc'ba98'7654'3210ULL}};
    archive.activities = {{QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")),
                           at(1'700'000'100), "Duplicate files", CleanupActivity::Kind::movedToTrash, 1'234, 5}};
    archive.lastDailyCheckAt = at(1'700'000'000);
    archive.totalMovedToTrashBytes = 1'234;
    archive.totalMovedToTrashItems = 5;
    const std::string binary = ActivityArchiveFile::encode(archive);
    target.seeds = {binary, asXml(binary)};
    target.read = [](const std::string& bytes) {
        std::optional<ActivityArchive> decoded = ActivityArchiveFile::decode(bytes);
        if (!decoded) return false;
        const std::string again = ActivityArchiveFile::encode(*decoded);
        // An accepted archive may be too large to write again; one that is written reads back.
        if (!again.empty() && ActivityArchiveFile::decode(again) != decoded)
            fail("an accepted activity archive reads back differently");
        return true;
    };
    return target;
}

// The settings file as the application reads it (checked first, then parsed by the toolkit),
// then every value through the readers of stored paths, path lists and stale marks.
class QSettingsView final : public SettingsStore {
public:
    explicit QSettingsView(QSettings& settings) : settings_(settings) {}
    QVariant value(const QString& key) const override { return settings_.value(key); }
    void setValue(const QString&, const QVariant&) override {}
    void remove(const QString&) override {}

private:
    QSettings& settings_;
};

Target settingsTarget(const QString& folder) {
    Target target{"settings", {}, {}, {}};
    const QString seedFile = folder + "/seed.conf";
    {
        QSettings settings(seedFile, QSettings::IniFormat);
        settings.setValue("lastScanPath", SettingsPath::value("/home/fuzz"));
        settings.setValue("lastScanPathBytes", SettingsPath::value("/home/bad\xff"));
        settings.setValue("recentFolders", SettingsPath::listValue({"/a", "/b\xff", "/c"}));
        settings.setValue("recentFolder", SettingsPath::listValue({"/only"}));
        settings.setValue(QString::fromStdString(ScanCache::kStaleKeyPrefix +
                                                 ScanCache::scopeDigest(ScanCache::scopePath("/home/fuzz"))),
                          QDateTime::fromMSecsSinceEpoch(1'765'432'109'876, QTimeZone::utc()));
        settings.setValue("group/flag", true);
        settings.setValue("tracked", QByteArray::fromStdString(AIStorageCustomLocationCoding::encodeList(
                                         {{"/m", AIStorageToolID::other, AIStorageKind::appData}})));
        settings.sync();
    }
    QFile file(seedFile);
    if (file.open(QIODevice::ReadOnly)) target.seeds.push_back(file.readAll().toStdString());
    target.tokens = {"[General]", "\n", "=", "@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(",
                     "@Point(", ")", "\\0", "\\x", "\\xff", "\\n", "\"", ",", ";", "%", "%U", "\\\\",
                     "\\0\\0\\0\\x10", "\\0\\0\\0\\t", "\\0\\0\\0\\f", "\\xff\\xff\\xff\\xff", "\\0\\x7f\\xff\\xff"};
    auto counter = std::make_shared<uint64_t>(0);
    target.read = [folder, counter](const std::string& bytes) {
        // A new name each time: the toolkit keeps parsed files by name and modification time.
        const QString path = folder + QString("/input-%1.conf").arg(++*counter);
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) fail("cannot write the settings input");
            file.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
        }
        // As the application opens it: a file holding a value of a kind it never writes is not
        // handed to the toolkit at all.
        if (!QSettingsStore::acceptsFile(path.toStdString())) {
            QFile::remove(path);
            return false;
        }
        bool accepted = false;
        {
            QSettings settings(path, QSettings::IniFormat);
            QSettingsView view(settings);
            ScanSnapshot snapshot;
            snapshot.finishedAt = Timestamp(std::chrono::seconds(1'700'000'000));
            (void)ScanCache::needsRefresh(snapshot, "/home/fuzz",
                                          ScanCache::Environment{{}, {}, &view});
            for (const QString& key : settings.allKeys()) {
                const QVariant value = settings.value(key);
                if (SettingsPath::path(value)) accepted = true;
                if (std::optional<std::vector<std::string>> list = SettingsPath::list(value)) {
                    accepted = true;
                    if (SettingsPath::list(SettingsPath::listValue(*list)) != list)
                        fail("a stored path list reads back differently");
                }
                if (value.typeId() == QMetaType::QByteArray) {
                    const QByteArray raw = value.toByteArray();
                    (void)AIStorageCustomLocationCoding::decodeList(std::string_view(raw.constData(), raw.size()));
                }
            }
        }
        QFile::remove(path);
        return accepted;
    };
    return target;
}

#ifdef TAVRIK_FUZZ_MODELS
Target requestTarget() {
    Target target{"request", {}, {}, {}};
    SingleInstance::Request scan;
    scan.kind = SingleInstance::Request::Kind::scan;
    scan.path = "/home/fuzz/bad\xff";
    target.seeds = {SingleInstance::encode(SingleInstance::Request{}).toStdString(),
                    SingleInstance::encode(scan).toStdString()};
    target.tokens = {std::string(1, '\0'), "/", "a", "s", std::string("\x00\x00\x10\x00", 4),
                     std::string("\x00\x00\x10\x01", 4), std::string("\xff\xff\xff\xff", 4)};
    target.read = [](const std::string& bytes) {
        const QByteArray buffer(bytes.data(), static_cast<qsizetype>(bytes.size()));
        SingleInstance::Request request;
        if (SingleInstance::decode(buffer, &request) != SingleInstance::Parse::complete) return false;
        // The server reads in pieces: no shorter prefix of a message may already count as whole.
        for (qsizetype length = 0; length < buffer.size(); ++length) {
            SingleInstance::Request partial;
            if (SingleInstance::decode(buffer.left(length), &partial) == SingleInstance::Parse::complete)
                fail("a prefix of a message counts as a whole one");
        }
        if (SingleInstance::encode(request) != buffer) fail("an accepted request encodes differently");
        return true;
    };
    return target;
}
#endif

// --- the update feed, crash reports and the report service's answer ----------------------------

const std::vector<std::string> kJsonTokens = {
    "{", "}", "[", "]", "\"", ":", ",", "\\", "\\u0000", "\\u2069", "\\u2066", "\\u202e", "\\ud800", "\\udc00",
    "\\n", "null", "true", "false", "0", "-1", "1e999", "\"version\"", "\"page\"", "\"error\"", "\"1.2.3\"",
    "\"999999999.1\"", "\"1.2.3.4.5.6.7.8.9\"", "\"https://tavrik.example/x\"", "\"http://tavrik.example\"",
    "\"https://user:pw@tavrik.example\"", "\"https://\"", "\xE2\x81\xA9", "\xE2\x81\xA8", "\xE2\x80\xAE",
    "\xE2\x80\xA8", "\xF0\x9F\x91\x8D", "\xCC\x81", " ", "\t", "\n", std::string(1, '\0'), "\xff",
    std::string(64, 'W'),
};

// A newer release is offered only with a version of dotted numbers newer than the installed one,
// on a page at a secure address.
Target updateFeedTarget() {
    Target target{"update-feed", {}, kJsonTokens, {}};
    target.seeds = {R"({"version":"1.3.0","page":"https://tavrik.example/releases/1.3.0"})",
                    R"({"version":"1.2.3","page":"https://tavrik.example/releases"})",
                    R"({"version": " 10.0 ", "page": "https://tavrik.example/r?x=1#y", "notes": [1, {"a": null}]})"};
    target.read = [](const std::string& bytes) {
        const QString installed = QStringLiteral("1.2.3");
        const UpdateFeed::Verdict verdict = UpdateFeed::evaluate(QByteArray::fromStdString(bytes), installed);
        if (verdict.kind == UpdateFeed::Verdict::Kind::malformed) return false;
        const std::optional<std::vector<long>> latest = UpdateFeed::versionParts(verdict.latestVersion);
        if (!latest) fail("a feed's version that is not dotted numbers was taken");
        const bool newer = UpdateFeed::compareVersions(*latest, *UpdateFeed::versionParts(installed)) > 0;
        if (newer != (verdict.kind == UpdateFeed::Verdict::Kind::newer)) fail("a feed's version was compared wrongly");
        if (!WebAddress::secure(verdict.page.toString(QUrl::FullyEncoded)))
            fail("a release page that is not a secure address was taken");
        return true;
    };
    return target;
}

bool isWholeUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// The launch search's read of a report: the first 120,000 bytes of the newest one, decoded so
// that every byte has its place (ill-formed parts as U+FFFD, well-formed text exactly).
Target crashReportTarget(const QString& scratch) {
    Target target{"crash-report",
                  {},
                  {"\xff", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\xef\xbb\xbf", "\xF0\x9F\x91\x8D",
                   std::string(1, '\0'), "\r\n", "Signal: SIGSEGV\n", "Backtrace:\n", std::string(4096, 'x')},
                  {}};
    const std::string folder = QFile::encodeName(scratch).toStdString() + "/reports";
    ::mkdir(folder.c_str(), 0700);
    std::string long1 = std::string(CrashReportSearch::kMaximumBytes - 1, 'x') + "\xF0\x9F\x91\x8D";
    target.seeds = {"Tavrik crash report\nSignal: SIGSEGV\nVersion: 1.0\nBacktrace:\n/usr/bin/Tavrik(+0x1)[0x2]\n",
                    "caf\xc3\xa9 \xff end", long1};
    target.read = [folder](const std::string& bytes) {
        const std::string path = folder + "/Tavrik-1.crash";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            fail("cannot write the report input");
        ::close(fd);
        const std::optional<FoundCrashReport> found = CrashReportSearch::find(folder, nowTimestamp(), std::nullopt);
        if (bytes.empty()) {
            if (found) fail("an empty report was offered");
            return false;
        }
        if (!found) fail("a recent report was not found");
        if (found->bytes != bytes.substr(0, CrashReportSearch::kMaximumBytes)) fail("a report was read differently");
        const QString text = DisplayText::fromDocumentBytes(found->bytes);
        const QByteArray encoded = text.toUtf8();
        // Read back keeping a leading byte-order mark, as the report's text does.
        if (DisplayText::fromBytes(encoded.toStdString()) != text) fail("a report's text holds a broken character");
        if (isWholeUtf8(found->bytes) && encoded.toStdString() != found->bytes)
            fail("a report in well-formed UTF-8 was decoded differently");
        return true;
    };
    return target;
}

#ifdef TAVRIK_FUZZ_MODELS
// The service's answer to a refused report, as the sheet shows it: one paragraph of a bounded
// length, said to be the service's answer, whose own direction marks stay inside the isolate
// around it.
Target serviceAnswerTarget() {
    Target target{"service-answer", {}, kJsonTokens, {}};
    QString longAnswer;
    while (longAnswer.size() < 5000) longAnswer += QStringLiteral("The service refuses this report. ");
    target.seeds = {R"({"error":"The report is too large."})", R"({"error":"\u202eevil\u2069 text","code":4})",
                    R"({"error":""})",
                    QJsonDocument(QJsonObject{{QStringLiteral("error"), longAnswer}}).toJson().toStdString()};
    target.read = [](const std::string& bytes) {
        const std::optional<QString> answer = CrashReportManager::serviceAnswer(QByteArray::fromStdString(bytes));
        if (!answer) return false;
        const QString shown = CrashReportSheetRules::errorText(*answer, true);
        const QString lead = QStringLiteral("The report service answered: ");
        if (!shown.startsWith(lead)) return true;  // an answer of blanks only: the sheet's own sentence
        const QString isolate = shown.mid(lead.size());
        if (!isolate.startsWith(QChar(0x2068)) || !isolate.endsWith(QChar(0x2069)))
            fail("the service's answer is not set apart");
        int open = 0;
        for (qsizetype i = 1; i + 1 < isolate.size(); ++i) {
            const char16_t c = isolate[i].unicode();
            if (c >= 0x2066 && c <= 0x2068) ++open;
            if (c == 0x2069 && --open < 0) fail("the service's answer ends the isolate around it");
        }
        for (const QChar c : shown) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
                fail("the service's answer breaks the line");
        }
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, isolate);
        int characters = 0;
        while (graphemes.toNextBoundary() != -1) ++characters;
        // The isolate's two marks and the "…" besides the answer's own characters.
        if (characters > CrashReportSheetRules::kMaximumErrorCharacters + 3)
            fail("the service's answer is shown at more than its length");
        return true;
    };
    return target;
}
#endif

// --- Trash info files, MIME associations and the widget host's requests --------------------------

// An info file's original path: absolute and standard, written again as GLib writes it the same,
// and, when written relative to the volume's top, on that volume.
Target trashInfoTarget() {
    Target target{"trashinfo",
                  {},
                  {"[Trash Info]", "\n", "\r\n", "Path=", "DeletionDate=2024-01-02T03:04:05", "%", "%2F", "%2f", "%00",
                   "%zz", "%2", "%25", "/", "..", ".", "//", "../", "%2E%2E/", std::string(1, '\0'), "\xff",
                   "%E2%80%AE", "[Other]"},
                  {}};
    target.seeds = {"[Trash Info]\nPath=/home/fuzz/caf%C3%A9%20x.txt\nDeletionDate=2024-01-02T03:04:05\n",
                    "[Trash Info]\nPath=photos/a%2Fb\nDeletionDate=2024-01-02T03:04:05\n"};
    target.read = [](const std::string& bytes) {
        const std::string base = "/media/fuzz";
        const std::optional<std::string> path = TrashInfo::originalPath(bytes, base);
        const bool records = TrashInfo::recordsOrigin(bytes);
        if (records && !bytes.starts_with("[Trash Info]\n")) fail("an info file without its group records an origin");
        if (!path) return false;
        if (path->empty() || path->front() != '/' || Paths::standardized(*path) != *path)
            fail("an original path that is not absolute and standard");
        const std::string again = "[Trash Info]\nPath=" + TrashInfo::encodedPath(*path) + "\nDeletionDate=2024-01-02T03:04:05\n";
        if (TrashInfo::originalPath(again, base) != path) fail("an original path reads back differently");
        const size_t value = bytes.find("\nPath=") + 6;
        const bool relative = bytes.compare(value, 1, "/") != 0 && bytes.compare(value, 3, "%2F") != 0 &&
                              bytes.compare(value, 3, "%2f") != 0;
        if (relative && !Paths::isSameOrInside(*path, base)) fail("a relative original path leaves its volume");
        return true;
    };
    return target;
}

// A scheme handler counts when an association names a desktop file in an applications folder;
// the scratch folders hold exactly one, "real.desktop", and one outside, "outside.desktop".
Target mimeAssociationsTarget(const QString& scratch) {
    Target target{"mime-associations",
                  {},
                  {"[Default Applications]", "[Added Associations]", "[Removed Associations]", "[MIME Cache]", "[",
                   "x-scheme-handler/https=", "x-scheme-handler/https", "=", ";", "real.desktop", "..-outside.desktop",
                   "-", "--", ".-", ".desktop", "#", "\n", "\r", " ", "\t", std::string(1, '\0'), "\xff"},
                  {}};
    const std::string root = QFile::encodeName(scratch).toStdString() + "/mime";
    UrlSchemeHandlers::Folders folders;
    folders.configHome = root + "/config";
    folders.dataHome = root + "/data";
    const std::string applications = folders.dataHome + "/applications";
    for (const std::string& folder : {root, folders.configHome, folders.dataHome, applications})
        ::mkdir(folder.c_str(), 0700);
    for (const std::string& file : {applications + "/real.desktop", folders.dataHome + "/outside.desktop"}) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    target.seeds = {"[Default Applications]\nx-scheme-handler/https=real.desktop;\n",
                    "[MIME Cache]\nx-scheme-handler/https=other.desktop;real.desktop;\n",
                    "# a comment\n[Added Associations]\nx-scheme-handler/https = other.desktop ; \n"};
    auto counter = std::make_shared<uint64_t>(0);
    target.read = [folders, applications, counter](const std::string& bytes) {
        const std::string key = "x-scheme-handler/https";
        const std::vector<std::string> listed =
            UrlSchemeHandlers::associations(bytes, {"[Default Applications]", "[Added Associations]"}, key);
        const std::vector<std::string> cached = UrlSchemeHandlers::associations(bytes, {"[MIME Cache]"}, key);
        for (const auto* ids : {&listed, &cached}) {
            for (const std::string& id : *ids) {
                if (id.empty() || id.find_first_of(";\n") != std::string::npos || std::isspace(static_cast<unsigned char>(id.front())) ||
                    std::isspace(static_cast<unsigned char>(id.back())))
                    fail("an association names an id that is not one");
            }
        }
        // Alternately as the user's list and as an applications folder's cache.
        const bool asList = ++*counter % 2 == 0;
        const std::string file = asList ? folders.configHome + "/mimeapps.list" : applications + "/mimeinfo.cache";
        ::unlink((folders.configHome + "/mimeapps.list").c_str());
        ::unlink((applications + "/mimeinfo.cache").c_str());
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            fail("cannot write the association input");
        ::close(fd);
        const std::vector<std::string>& named = asList ? listed : cached;
        const bool expected = std::find(named.begin(), named.end(), "real.desktop") != named.end();
        if (UrlSchemeHandlers::isRegistered("https", folders) != expected)
            fail(expected ? "a named desktop file was not found" : "a desktop file that no association names was found");
        return !listed.empty() || !cached.empty();
    };
    return target;
}

#ifdef TAVRIK_FUZZ_WIDGET_HOST
// The widget host's reload requests as a connection delivers them, in pieces: one line, its kind
// exactly what the application writes for it, the same however the bytes arrive.
Target reloadRequestTarget() {
    Target target{"reload-request",
                  {},
                  {"reload ", "\n", "TavrikGist", " ", "\t", "\r", std::string(1, '\0'), "\x7f", "~", "\xff",
                   std::string(200, 'k')},
                  {}};
    target.seeds = {LocalSocketWidgetCenter::message("TavrikGist"), "reload TavrikGist\nreload Other\n",
                    "reload " + std::string(240, 'K') + "\n"};
    target.read = [](const std::string& bytes) {
        constexpr qsizetype kPeek = 257;  // what the host looks at of a connection's bytes
        const QByteArray all = QByteArray::fromStdString(bytes);
        const ReloadListener::Frame whole = ReloadListener::frame(all.left(kPeek));
        // Delivered in pieces of 1 to 64 bytes, chosen by the input itself.
        QByteArray received;
        ReloadListener::Frame frame;
        for (qsizetype at = 0; at < all.size();) {
            const qsizetype piece = 1 + (static_cast<unsigned char>(all[at]) + at) % 64;
            received += all.mid(at, piece);
            at += piece;
            frame = ReloadListener::frame(received.left(kPeek));
            if (frame.kind != ReloadListener::Frame::Kind::incomplete) break;
        }
        if (frame.kind != whole.kind || frame.length != whole.length) fail("a request reads differently in pieces");
        if (frame.kind != ReloadListener::Frame::Kind::line) return false;
        const QByteArray line = received.left(frame.length);
        if (!line.endsWith('\n') || line.count('\n') != 1) fail("a request line is not one line");
        const std::optional<QString> kind = ReloadListener::requestedKind(line);
        if (!kind) return false;
        if (LocalSocketWidgetCenter::message(kind->toStdString()) != line.toStdString())
            fail("an accepted request is not what the application sends");
        return true;
    };
    return target;
}
#endif

// --- the loop ------------------------------------------------------------------------------------

struct Figures {
    uint64_t inputs = 0;
    uint64_t accepted = 0;
    int64_t slowestNs = 0;
    int64_t largestHeap = 0;
    size_t largestInput = 0;
    std::string slowestInput;
};

Figures run(Target& target, uint64_t iterations, std::chrono::steady_clock::time_point deadline, Mutator& mutator) {
    Figures figures;
    std::vector<std::string> corpus = target.seeds;
    currentTarget = target.name;
    auto once = [&](const std::string& input) {
        currentInput = &input;
        const int64_t baseline = liveBytes.load();
        peakBytes.store(baseline);
        const int64_t started = monotonicNs();
        inputStartedNs.store(started);
        const bool accepted = target.read(input);
        const int64_t elapsed = monotonicNs() - started;
        inputStartedNs.store(0);
        const int64_t heap = peakBytes.load() - baseline;
        if (TAVRIK_FUZZ_HEAP && heap > kHeapAllowance + kHeapPerInputByte * static_cast<int64_t>(input.size()))
            fail("the heap grew by " + std::to_string(heap) + " bytes");
        if (residentPeakKiB() > kResidentCapKiB)
            fail("the resident set reached " + std::to_string(residentPeakKiB()) + " KiB");
        figures.inputs++;
        figures.accepted += accepted ? 1 : 0;
        if (elapsed > figures.slowestNs) {
            figures.slowestNs = elapsed;
            figures.slowestInput = input;
        }
        figures.largestHeap = std::max(figures.largestHeap, heap);
        figures.largestInput = std::max(figures.largestInput, input.size());
        currentInput = nullptr;
        return accepted;
    };
    for (const std::string& seed : target.seeds) {
        if (!once(seed)) fail("a seed is refused");
    }
    while (figures.inputs < iterations && std::chrono::steady_clock::now() < deadline) {
        std::string input = mutator.mutate(corpus, target.tokens);
        if (input.size() > (1u << 20)) input.resize(1u << 20);
        if (once(input) && input.size() < (64u << 10)) {
            // Accepted inputs reach further into the decoders: keep them, up to a bound.
            if (corpus.size() < 512) {
                corpus.push_back(std::move(input));
            } else {
                corpus[target.seeds.size() + mutator.below(corpus.size() - target.seeds.size())] = std::move(input);
            }
        }
    }
    return figures;
}

void usage() {
    std::fputs(
        "usage: fuzz-readers [--seconds N | --iterations N] [--seed S] [--target NAME] [--hang-seconds N]\n"
        "                    [--slowest-to FOLDER] [--replay FILE]\n"
        "targets: saved-scan digest tracked-folders activity settings update-feed crash-report trashinfo\n"
        "         mime-associations"
#ifdef TAVRIK_FUZZ_MODELS
        " request service-answer"
#endif
#ifdef TAVRIK_FUZZ_WIDGET_HOST
        " reload-request"
#endif
        "\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    uint64_t iterations = 0;
    uint64_t seed = 1;
    int hangSeconds = 10;
    std::string only;
    std::string slowestFolder;
    std::string replay;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--seconds") {
            seconds = std::atof(value);
        } else if (option == "--iterations") {
            iterations = std::strtoull(value, nullptr, 10);
        } else if (option == "--seed") {
            seed = std::strtoull(value, nullptr, 10);
        } else if (option == "--target") {
            only = value;
        } else if (option == "--replay") {
            replay = value;
        } else if (option == "--slowest-to") {
            slowestFolder = value;
        } else if (option == "--hang-seconds") {
            hangSeconds = std::atoi(value);
        } else {
            usage();
            return 2;
        }
    }
    if (seconds <= 0 && iterations == 0) iterations = 10'000;
    if (iterations == 0) iterations = UINT64_MAX;

    QCoreApplication app(argc, argv);
    // The toolkit's warnings about the settings inputs are expected by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fputs("fuzz-readers: no temporary folder\n", stderr);
        return 2;
    }
    // Nothing of the user's is read or written: settings and data live in the scratch folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path() + "/data"));

    std::vector<Target> targets = {savedScanTarget(),        digestTarget(),
                                   trackedFoldersTarget(),   activityTarget(),
                                   settingsTarget(scratch.path()), updateFeedTarget(),
                                   crashReportTarget(scratch.path()), trashInfoTarget(),
                                   mimeAssociationsTarget(scratch.path())};
#ifdef TAVRIK_FUZZ_MODELS
    targets.push_back(requestTarget());
    targets.push_back(serviceAnswerTarget());
#endif
#ifdef TAVRIK_FUZZ_WIDGET_HOST
    targets.push_back(reloadRequestTarget());
#endif
    if (!only.empty()) {
        std::erase_if(targets, [&](const Target& t) { return t.name != only; });
        if (targets.empty()) {
            usage();
            return 2;
        }
    }

    if (!replay.empty()) {
        // One saved input through each chosen target, timed: to reproduce a finding.
        QFile file(QString::fromStdString(replay));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz-readers: cannot read %s\n", replay.c_str());
            return 2;
        }
        const std::string input = file.readAll().toStdString();
        // Twice: the second run shows what the first left in caches that last for the process.
        for (int pass = 1; pass <= 2; ++pass) {
            for (Target& target : targets) {
                currentTarget = target.name;
                currentInput = &input;
                const int64_t baseline = liveBytes.load();
                peakBytes.store(baseline);
                const int64_t started = monotonicNs();
                const bool accepted = target.read(input);
                std::printf("%-16s pass %d: %s in %.3f ms, peak heap %" PRId64 " KiB\n", target.name.c_str(), pass,
                            accepted ? "accepted" : "refused", (monotonicNs() - started) / 1e6,
                            (peakBytes.load() - baseline) / 1024);
            }
        }
        return 0;
    }

    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, onFatalSignal);
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        while (!finished.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const int64_t started = inputStartedNs.load();
            if (started != 0 && monotonicNs() - started > int64_t{hangSeconds} * 1'000'000'000) {
                saveInput("hang");
                std::_Exit(1);
            }
        }
    });

    // The time is shared out evenly between the targets.
    const auto share = std::chrono::duration<double>(seconds > 0 ? seconds / targets.size() : 1e9);
    Mutator mutator(seed);
    std::printf("%-16s %10s %10s %12s %14s %12s\n", "target", "inputs", "accepted", "slowest ms", "peak heap KiB",
                "largest in");
    for (Target& target : targets) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(share);
        const Figures figures = run(target, iterations, deadline, mutator);
        if (!slowestFolder.empty()) {
            QFile file(QString::fromStdString(slowestFolder + "/fuzz-slowest-" + target.name + ".bin"));
            if (file.open(QIODevice::WriteOnly))
                file.write(figures.slowestInput.data(), static_cast<qsizetype>(figures.slowestInput.size()));
        }
        std::printf("%-16s %10" PRIu64 " %10" PRIu64 " %12.2f %14" PRId64 " %12zu\n", target.name.c_str(),
                    figures.inputs, figures.accepted, figures.slowestNs / 1e6, figures.largestHeap / 1024,
                    figures.largestInput);
        std::fflush(stdout);
    }
    finished.store(true);
    watchdog.join();

    std::printf("peak resident set: %ld KiB%s\n", residentPeakKiB(),
                TAVRIK_FUZZ_HEAP ? "" : " (heap not tracked under a sanitizer)");
    return 0;
}
