#pragma once
// The small summary of the latest disk map that the application hands to its widget, and
// its saved form: a property-list dictionary whose keys are the field names. The widget
// plug-in compiles this file on its own, so it depends on nothing but the property-list
// helpers. A plain value; safe to copy and read from any thread.
//
// Decoding is strict: a missing required key, a value of another type or an unknown scan
// state makes the whole digest unreadable. Keys it does not know are ignored; optional
// fields without a value are left out of the encoding (no key, no null).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/PropertyList.h"
#include "Platform/Timestamp.h"

// The scan activity the widget shows in place of the map. Saved as its raw value.
enum class WidgetScanState { scanning, stopped, attention };

// "scanning", "stopped", "attention".
std::string_view rawValue(WidgetScanState state);
// Exact match of a raw value; none for any other text.
std::optional<WidgetScanState> widgetScanStateFromRawValue(std::string_view raw);

struct WidgetDigest {
    // The widget kind the widget registers under and the reload request names.
    static constexpr std::string_view kind = "TavrikGist";

    // Keys of the saved dictionary, in encoding order.
    struct CodingKeys {
        static constexpr const char* scopeName = "scopeName";
        static constexpr const char* isStartupDisk = "isStartupDisk";
        static constexpr const char* isHomeFolder = "isHomeFolder";
        static constexpr const char* freeBytes = "freeBytes";
        static constexpr const char* totalBytes = "totalBytes";
        static constexpr const char* mappedBytes = "mappedBytes";
        static constexpr const char* safeBytes = "safeBytes";
        static constexpr const char* safeCount = "safeCount";
        static constexpr const char* reviewCount = "reviewCount";
        static constexpr const char* scannedAt = "scannedAt";
        static constexpr const char* unreadableItems = "unreadableItems";
        static constexpr const char* needsRefresh = "needsRefresh";
        static constexpr const char* isSavedMap = "isSavedMap";
        static constexpr const char* scanState = "scanState";
        static constexpr const char* scanStateChangedAt = "scanStateChangedAt";
        static constexpr const char* hasCompletedScan = "hasCompletedScan";
        static constexpr const char* activeScanScopeName = "activeScanScopeName";
        static constexpr const char* movedToTrashBytes = "movedToTrashBytes";
    };

    // "Startup disk", "Home folder" or the mapped folder's last path component.
    std::string scopeName;
    bool isStartupDisk = false;
    std::optional<bool> isHomeFolder;
    int64_t freeBytes = 0;  // of the volume holding the mapped folder
    int64_t totalBytes = 0;
    int64_t mappedBytes = 0;  // the mapped tree's root
    int64_t safeBytes = 0;    // what the safe recommendations would reclaim
    int64_t safeCount = 0;
    int64_t reviewCount = 0;
    Timestamp scannedAt{};
    std::optional<int64_t> unreadableItems;
    std::optional<bool> needsRefresh;          // true: the map no longer matches the disk
    std::optional<bool> isSavedMap;            // true: the map on show was restored from a saved scan
    std::optional<WidgetScanState> scanState;  // absent while the map is current
    std::optional<Timestamp> scanStateChangedAt;
    // False only in the digest written when a scan starts before any map exists.
    std::optional<bool> hasCompletedScan;
    std::optional<std::string> activeScanScopeName;
    std::optional<int64_t> movedToTrashBytes;  // running total of the application's moves to the Trash

    bool operator==(const WidgetDigest&) const = default;

    // A new dictionary node owned by the caller.
    plist_t encode() const;
    // Throws PropertyList::DecodeError on any fault.
    static WidgetDigest decode(plist_t dict);

    // Binary property list; empty when encoding failed.
    std::string toBinary() const;
    // Binary or XML input; none when it is not a readable digest. Never throws.
    static std::optional<WidgetDigest> fromBytes(std::string_view bytes);
};
