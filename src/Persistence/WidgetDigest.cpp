#include "Persistence/WidgetDigest.h"

#include <exception>

using namespace PropertyList;

std::string_view rawValue(WidgetScanState state) {
    switch (state) {
        case WidgetScanState::scanning:
            return "scanning";
        case WidgetScanState::stopped:
            return "stopped";
        case WidgetScanState::attention:
            return "attention";
    }
    return "scanning";
}

std::optional<WidgetScanState> widgetScanStateFromRawValue(std::string_view raw) {
    for (WidgetScanState state :
         {WidgetScanState::scanning, WidgetScanState::stopped, WidgetScanState::attention}) {
        if (rawValue(state) == raw) return state;
    }
    return std::nullopt;
}

namespace {

template <typename T, typename Make>
void setOptional(plist_t dict, const char* key, const std::optional<T>& value, Make make) {
    if (value) set(dict, key, make(*value));
}

template <typename Read>
auto readOptional(plist_t dict, const char* key, Read read) -> std::optional<decltype(read(plist_t{}))> {
    plist_t node = optionalKey(dict, key);
    if (!node) return std::nullopt;
    return read(node);
}

WidgetScanState readScanState(plist_t node) {
    auto state = widgetScanStateFromRawValue(readString(node));
    if (!state) throw DecodeError("unknown scan state");
    return *state;
}

}  // namespace

plist_t WidgetDigest::encode() const {
    using K = CodingKeys;
    plist_t dict = makeDict();
    set(dict, K::scopeName, makeString(scopeName));
    set(dict, K::isStartupDisk, makeBool(isStartupDisk));
    setOptional(dict, K::isHomeFolder, isHomeFolder, makeBool);
    set(dict, K::freeBytes, makeInt(freeBytes));
    set(dict, K::totalBytes, makeInt(totalBytes));
    set(dict, K::mappedBytes, makeInt(mappedBytes));
    set(dict, K::safeBytes, makeInt(safeBytes));
    set(dict, K::safeCount, makeInt(safeCount));
    set(dict, K::reviewCount, makeInt(reviewCount));
    set(dict, K::scannedAt, makeDate(scannedAt));
    setOptional(dict, K::unreadableItems, unreadableItems, makeInt);
    setOptional(dict, K::needsRefresh, needsRefresh, makeBool);
    setOptional(dict, K::isSavedMap, isSavedMap, makeBool);
    setOptional(dict, K::scanState, scanState,
                [](WidgetScanState state) { return makeString(rawValue(state)); });
    setOptional(dict, K::scanStateChangedAt, scanStateChangedAt, makeDate);
    setOptional(dict, K::hasCompletedScan, hasCompletedScan, makeBool);
    setOptional(dict, K::activeScanScopeName, activeScanScopeName,
                [](const std::string& name) { return makeString(name); });
    setOptional(dict, K::movedToTrashBytes, movedToTrashBytes, makeInt);
    return dict;
}

WidgetDigest WidgetDigest::decode(plist_t dict) {
    using K = CodingKeys;
    requireDict(dict);
    WidgetDigest digest;
    digest.scopeName = stringAt(dict, K::scopeName);
    digest.isStartupDisk = boolAt(dict, K::isStartupDisk);
    digest.isHomeFolder = readOptional(dict, K::isHomeFolder, readBool);
    digest.freeBytes = intAt(dict, K::freeBytes);
    digest.totalBytes = intAt(dict, K::totalBytes);
    digest.mappedBytes = intAt(dict, K::mappedBytes);
    digest.safeBytes = intAt(dict, K::safeBytes);
    digest.safeCount = intAt(dict, K::safeCount);
    digest.reviewCount = intAt(dict, K::reviewCount);
    digest.scannedAt = dateAt(dict, K::scannedAt);
    digest.unreadableItems = readOptional(dict, K::unreadableItems, readInt);
    digest.needsRefresh = readOptional(dict, K::needsRefresh, readBool);
    digest.isSavedMap = readOptional(dict, K::isSavedMap, readBool);
    digest.scanState = readOptional(dict, K::scanState, readScanState);
    digest.scanStateChangedAt = readOptional(dict, K::scanStateChangedAt, readDate);
    digest.hasCompletedScan = readOptional(dict, K::hasCompletedScan, readBool);
    digest.activeScanScopeName = readOptional(dict, K::activeScanScopeName, readString);
    digest.movedToTrashBytes = readOptional(dict, K::movedToTrashBytes, readInt);
    return digest;
}

std::string WidgetDigest::toBinary() const {
    Node root(encode());
    return PropertyList::toBinary(root.get());
}

std::optional<WidgetDigest> WidgetDigest::fromBytes(std::string_view bytes) {
    try {
        Node root = parse(bytes);
        if (!root) return std::nullopt;
        return decode(root.get());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
