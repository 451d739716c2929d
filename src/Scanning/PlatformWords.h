#pragma once
// Every user-facing text that names a service of the desktop: the file manager, the Settings
// app, the tray, the computer itself and the file system's shared copies. Engines, models and
// views all take these texts from here, so one table decides how the desktop is named and no
// window drifts from the others. The texts are UTF-8; views convert them with text() (a path
// or a name inserted beside them stays plain text).
//
// Texts whose wording carries an inserted name are split around it: the pieces are named
// ...Lead and ...Tail, and the view joins lead + name + tail.

#include <string_view>

class QString;

namespace PlatformWords {

// A text of this table for a view. Declared apart from Qt, so that the engines that only read
// the table need none of it.
QString text(std::string_view words);

// ---- The file manager -------------------------------------------------------------------

// The menu item and button that show an item in a file-manager window.
inline constexpr std::string_view kShowInFileManager = "Show in File Manager";
// The menu item of a grouped remainder ("Other"), which opens the folder holding it.
inline constexpr std::string_view kOpenParentInFileManager = "Open parent in the file manager";
// The top bar's location button menu item.
inline constexpr std::string_view kOpenInFileManager = "Open in the file manager";
// The top bar's location button, without and with the path.
inline constexpr std::string_view kOpenScannedLocation = "Open scanned location in the file manager";
inline constexpr std::string_view kOpenLocationLead = "Open ";
inline constexpr std::string_view kOpenScannedLocationLead = "Open scanned location ";
// Appended to a name or a sentence: "<name> in the file manager".
inline constexpr std::string_view kInFileManager = " in the file manager";
// Help of a row or button that shows a location.
inline constexpr std::string_view kShowThisLocation = "Show this location in the file manager";
inline constexpr std::string_view kShowItemOrNearestFolder =
    "Show this item or the nearest available folder in the file manager";
inline constexpr std::string_view kClickToShow = "Click to show in the file manager";
// "Show <name> in the file manager; if it moved, open the nearest available folder".
inline constexpr std::string_view kShowNamedLead = "Show ";
inline constexpr std::string_view kShowNamedMovedTail =
    " in the file manager; if it moved, open the nearest available folder";
// "Show <name>, <size>, in the file manager".
inline constexpr std::string_view kShowNamedSizedTail = ", in the file manager";
inline constexpr std::string_view kShowTavrikInFileManager = "Show Tavrik in File Manager";
// Where a request to show something went unanswered: the sentence, then where the item is.
inline constexpr std::string_view kNoFileManager = "No file manager answered";
inline constexpr std::string_view kNoFileManagerHere = "This computer has no file manager for Tavrik to open.";
inline constexpr std::string_view kSearchBrowseOpen = "Search, browse, and open locations in the file manager.";
inline constexpr std::string_view kDropFolderToChoose =
    "Drop a folder from the file manager to choose it for scanning.";
inline constexpr std::string_view kDropFolderToStart = "Drop a folder from the file manager to start a scan.";
inline constexpr std::string_view kGroupedRemainderHelp =
    "Smaller items in this folder, grouped to keep the map readable. Explore them here or open the parent "
    "folder in the file manager.";
inline constexpr std::string_view kLinkedLocation =
    "This location is linked to another folder. Show it in the file manager to review it.";

// Cleanup texts that send the user to the file manager.
inline constexpr std::string_view kNotStandardDerivedData =
    "This is not Xcode\u2019s standard DerivedData folder. Review it in the file manager.";
inline constexpr std::string_view kNoAdjacentPackageJson =
    "No adjacent package.json; check these folders in the file manager";
inline constexpr std::string_view kNoAdjacentPackageSwift =
    "No adjacent Package.swift; check these folders in the file manager";

// Why a duplicate copy can be shown but never moved, and the badge of such a copy.
inline constexpr std::string_view kSystemLocationStays = "System and app locations stay in the file manager.";
// The user's Library: the base folders where applications keep their settings, data, caches and state.
inline constexpr std::string_view kUserLibraryStays = "Files in your app data folders stay in the file manager.";
inline constexpr std::string_view kInsidePackageStays = "Files inside app or media packages stay in the file manager.";
inline constexpr std::string_view kInsideLibraryStays = "Files inside a Library folder stay in the file manager.";
inline constexpr std::string_view kHiddenStays = "Hidden files and folders stay in the file manager.";
inline constexpr std::string_view kFileManagerOnly = "File manager only";

// ---- Settings, tray, computer -----------------------------------------------------------

inline constexpr std::string_view kOpenSettings = "Open Settings";
inline constexpr std::string_view kOpenFullDiskAccessInSettings = "Open Full Disk Access in Settings";
inline constexpr std::string_view kProtectedLocationUnread =
    "Tavrik couldn\u2019t read a protected location. Check Privacy & Security \u2192 Full Disk Access in "
    "Settings, then return and check again. You can still scan accessible folders.";
inline constexpr std::string_view kShowTrayPimmo = "Show Tray Pimmo";
inline constexpr std::string_view kHideTrayPimmo = "Hide Tray Pimmo";

inline constexpr std::string_view kCheckingYourComputer = "Checking your computer\u2026";
inline constexpr std::string_view kCheckingAccess =
    "Checking access. You can continue while Tavrik verifies this computer.";
inline constexpr std::string_view kCalmerWay = "A calmer way to care for your computer.";
inline constexpr std::string_view kComputerInYourHands = "Your computer stays in your hands.";
inline constexpr std::string_view kWatchMapFillIn =
    "Watch your map fill in as Tavrik measures the folders it can access on your computer.";
inline constexpr std::string_view kSystemProtectsFolders =
    "The system protects some folders and libraries. Choose what Tavrik can include in your map.";
inline constexpr std::string_view kPermissionsOptional =
    "These permissions are optional. Unavailable libraries are skipped. The system may ask you to reopen "
    "Tavrik after a change.";
inline constexpr std::string_view kAccessNotConfirmed =
    "Access couldn\u2019t be confirmed on this computer. The scan will show any folders it couldn\u2019t read.";
inline constexpr std::string_view kRecordedFromToday =
    "Recorded on this computer from today onward. Files moved to Trash still use space until Trash is emptied.";
inline constexpr std::string_view kMeasuringAIToolFolders = "Measuring known AI tool folders on this computer.";
inline constexpr std::string_view kMapAllFolders = "Map all accessible folders on this computer";
inline constexpr std::string_view kCrashReportMayContain =
    "It may contain your username or file paths. You can edit or remove anything before sending.";

// ---- Shared blocks and snapshots of the file system --------------------------------------

inline constexpr std::string_view kSizesUseAllocatedSpace =
    "Sizes use allocated file space. Hard links are counted once; reflinked copies can share blocks.";
inline constexpr std::string_view kAllocatedSpaceHelp =
    "Allocated file space. Hard links are counted once across the scan; reflinked copies can share blocks, so "
    "this may differ from space recovered by deleting files.";
inline constexpr std::string_view kMeasuredExceedsUsed =
    "Measured file sizes exceed the volume's reported used space. Shared reflinked data or files changing "
    "during the scan can make the totals disagree.";
inline constexpr std::string_view kMappedExceedsUsed =
    "Mapped file sizes exceed reported used space. Shared reflinked data or changes during the scan can cause "
    "this.";
inline constexpr std::string_view kStartupDiskOutsideMap =
    "Tavrik mapped accessible files on the startup disk. File system snapshots, shared reflinked data, and "
    "protected locations may remain outside a file map.";
inline constexpr std::string_view kChosenLocationOutsideMap =
    "This scan covers only the chosen location. Other folders on the volume, file system snapshots, and "
    "protected data remain outside this map.";
inline constexpr std::string_view kDuplicateExtraBytesHelp =
    "Total file size of extra verified copies. Reflinked copies may share physical blocks, so this is not a "
    "space savings estimate.";
inline constexpr std::string_view kDuplicateRecoveryNote =
    "Reflinked copies may share blocks, so actual space recovered can be lower. Hidden, app data, and system "
    "files stay in the file manager only.";
inline constexpr std::string_view kTrashStillUsesSpace =
    "Files in Trash still use disk space until you empty it. Reflinked copies may already share blocks, so "
    "recovered space can be lower than the logical size shown.";

}  // namespace PlatformWords
