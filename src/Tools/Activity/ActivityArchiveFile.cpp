#include "Tools/Activity/ActivityArchiveFile.h"

#include <QString>

#include <cctype>
#include <exception>

#include "Persistence/CappedFile.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/SerialQueue.h"

namespace ActivityArchiveFile {
namespace {

SerialQueue& writeQueue() {
    static SerialQueue queue(kWriteQueueLabel);
    return queue;
}

using PropertyList::DecodeError;
using PropertyList::Node;

// The canonical 36-character form, hexadecimal digits in either case.
std::optional<QUuid> parseUuid(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    const QUuid id = QUuid::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
    return id;
}

std::string uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

plist_t encodeDownload(const TrackedDownload& download) {
    plist_t dict = PropertyList::makeDict();
    PropertyList::set(dict, "path", PropertyList::makeString(download.path));
    PropertyList::set(dict, "bytes", PropertyList::makeInt(download.bytes));
    PropertyList::set(dict, "addedAt", PropertyList::makeDate(download.addedAt));
    PropertyList::set(dict, "modifiedAt", PropertyList::makeDate(download.modifiedAt));
    PropertyList::set(dict, "device", PropertyList::makeInt(static_cast<int64_t>(download.device)));
    PropertyList::set(dict, "inode", PropertyList::makeInt(static_cast<int64_t>(download.inode)));
    return dict;
}

plist_t encodeSnapshot(const ActivitySnapshot& snapshot) {
    plist_t dict = PropertyList::makeDict();
    PropertyList::set(dict, "checkedAt", PropertyList::makeDate(snapshot.checkedAt));
    PropertyList::set(dict, "freeBytes", PropertyList::makeInt(snapshot.freeBytes));
    PropertyList::set(dict, "mappedBytes", PropertyList::makeInt(snapshot.mappedBytes));
    PropertyList::set(dict, "unreadableItems", PropertyList::makeInt(snapshot.unreadableItems));
    return dict;
}

plist_t encodeActivity(const CleanupActivity& activity) {
    plist_t dict = PropertyList::makeDict();
    PropertyList::set(dict, "id", PropertyList::makeString(uuidText(activity.id)));
    PropertyList::set(dict, "date", PropertyList::makeDate(activity.date));
    PropertyList::set(dict, "title", PropertyList::makeString(activity.title));
    PropertyList::set(dict, "kind", PropertyList::makeString(CleanupActivity::rawValue(activity.kind)));
    PropertyList::set(dict, "bytes", PropertyList::makeInt(activity.bytes));
    PropertyList::set(dict, "count", PropertyList::makeInt(activity.count));
    return dict;
}

template <typename Record>
plist_t encodeList(const std::vector<Record>& records, plist_t (*encodeOne)(const Record&)) {
    plist_t array = PropertyList::makeArray();
    for (const Record& record : records)
        PropertyList::append(array, encodeOne(record));
    return array;
}

TrackedDownload decodeDownload(plist_t dict) {
    PropertyList::requireDict(dict);
    return TrackedDownload{
        .path = PropertyList::stringAt(dict, "path"),
        .bytes = PropertyList::intAt(dict, "bytes"),
        .addedAt = PropertyList::dateAt(dict, "addedAt"),
        .modifiedAt = PropertyList::dateAt(dict, "modifiedAt"),
        .device = static_cast<uint64_t>(PropertyList::intAt(dict, "device")),
        .inode = static_cast<uint64_t>(PropertyList::intAt(dict, "inode")),
    };
}

ActivitySnapshot decodeSnapshot(plist_t dict) {
    PropertyList::requireDict(dict);
    return ActivitySnapshot{
        .checkedAt = PropertyList::dateAt(dict, "checkedAt"),
        .freeBytes = PropertyList::intAt(dict, "freeBytes"),
        .mappedBytes = PropertyList::intAt(dict, "mappedBytes"),
        .unreadableItems = PropertyList::intAt(dict, "unreadableItems"),
    };
}

CleanupActivity decodeActivity(plist_t dict) {
    PropertyList::requireDict(dict);
    const std::optional<QUuid> id = parseUuid(PropertyList::stringAt(dict, "id"));
    if (!id) throw DecodeError("a history entry's id is not a UUID");
    const std::optional<CleanupActivity::Kind> kind =
        CleanupActivity::kindFromRawValue(PropertyList::stringAt(dict, "kind"));
    if (!kind) throw DecodeError("unknown history entry kind");
    return CleanupActivity{
        .id = *id,
        .date = PropertyList::dateAt(dict, "date"),
        .title = PropertyList::stringAt(dict, "title"),
        .kind = *kind,
        .bytes = PropertyList::intAt(dict, "bytes"),
        .count = PropertyList::intAt(dict, "count"),
    };
}

template <typename Record>
std::vector<Record> decodeList(plist_t root, const char* key, Record (*decodeOne)(plist_t)) {
    plist_t array = PropertyList::requireKey(root, key);
    std::vector<Record> records;
    records.reserve(PropertyList::arraySize(array));
    PropertyList::forEachItem(array, [&](plist_t item) { records.push_back(decodeOne(item)); });
    return records;
}

}  // namespace

std::string location(std::string_view dataHome) {
    if (dataHome.empty()) return {};
    return Paths::appending(Paths::appending(dataHome, "Tavrik"), "Activity.plist");
}

std::string location() {
    return location(Paths::applicationSupportDirectory());
}

std::string encode(const ActivityArchive& archive) {
    try {
        Node root(PropertyList::makeDict());
        plist_t dict = root.get();
        PropertyList::set(dict, "version", PropertyList::makeInt(archive.version));
        PropertyList::set(dict, "snapshots", encodeList(archive.snapshots, &encodeSnapshot));
        PropertyList::set(dict, "downloads", encodeList(archive.downloads, &encodeDownload));
        PropertyList::set(dict, "activities", encodeList(archive.activities, &encodeActivity));
        if (archive.lastDailyCheckAt) {
            PropertyList::set(dict, "lastDailyCheckAt", PropertyList::makeDate(*archive.lastDailyCheckAt));
        }
        PropertyList::set(dict, "totalMovedToTrashBytes", PropertyList::makeInt(archive.totalMovedToTrashBytes));
        PropertyList::set(dict, "totalMovedToTrashItems", PropertyList::makeInt(archive.totalMovedToTrashItems));
        PropertyList::set(dict, "totalToolCleanups", PropertyList::makeInt(archive.totalToolCleanups));
        std::string data = PropertyList::toBinary(dict);
        if (data.size() > kMaximumBytes) return {};
        return data;
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<ActivityArchive> decode(std::string_view bytes) {
    try {
        Node root = PropertyList::parse(bytes);
        if (!root) return std::nullopt;
        plist_t dict = root.get();
        PropertyList::requireDict(dict);
        ActivityArchive archive;
        archive.version = PropertyList::intAt(dict, "version");
        archive.snapshots = decodeList(dict, "snapshots", &decodeSnapshot);
        archive.downloads = decodeList(dict, "downloads", &decodeDownload);
        archive.activities = decodeList(dict, "activities", &decodeActivity);
        if (plist_t last = PropertyList::optionalKey(dict, "lastDailyCheckAt")) {
            archive.lastDailyCheckAt = PropertyList::readDate(last);
        }
        archive.totalMovedToTrashBytes = PropertyList::intAt(dict, "totalMovedToTrashBytes");
        archive.totalMovedToTrashItems = PropertyList::intAt(dict, "totalMovedToTrashItems");
        archive.totalToolCleanups = PropertyList::intAt(dict, "totalToolCleanups");
        return archive;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ActivityArchive> read(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::string data;
    if (CappedFile::read(path, kMaximumBytes, data) != CappedFile::ReadState::read) return std::nullopt;
    std::optional<ActivityArchive> archive = decode(data);
    if (!archive || archive->version != ActivityArchive::kVersion) return std::nullopt;
    return archive;
}

bool write(const std::string& path, std::string_view data) {
    if (path.empty() || data.empty() || data.size() > kMaximumBytes) return false;
    if (!Paths::makeDirectories(Paths::deletingLastComponent(path), kFolderMode)) return false;
    return AtomicFile::write(path, data, kFileMode);
}

void writeLater(std::string path, std::string data) {
    writeQueue().async([path = std::move(path), data = std::move(data)] { write(path, data); });
}

void finishPendingWrites() {
    writeQueue().sync();
}

}  // namespace ActivityArchiveFile
