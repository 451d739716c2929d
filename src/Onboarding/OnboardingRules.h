#pragma once
// The first-run guide's plain rules: its four pages and their order, the page restored from the
// remembered step, the card's measures for a window size, every page's title, text and
// highlights, the header's counter and step bar, the footer's buttons and status line, and the
// artwork panel's table. The guide's state and views read them; nothing here is stored.
// Pure functions, thread-safe.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Scanning/FullDiskAccess.h"
#include "Scanning/PlatformWords.h"

// Raw values are stored under the remembered step and shown in the counter.
enum class OnboardingPage { welcome = 0, discover = 1, access = 2, review = 3 };

namespace OnboardingRules {

inline constexpr int kPageCount = 4;
inline constexpr std::array<OnboardingPage, kPageCount> kPages = {
    OnboardingPage::welcome, OnboardingPage::discover, OnboardingPage::access, OnboardingPage::review};

int rawValue(OnboardingPage page);
// The page of a raw value; none outside 0…3.
std::optional<OnboardingPage> page(long long raw);
// The page the first-run guide opens on for the stored step: none, anything but a whole number,
// or a number outside 0…3 gives the welcome page.
OnboardingPage restoredPage(const std::optional<long long>& stored);

// --- The card

struct CardLayout {
    double cardWidth = 0;
    double cardHeight = 0;
    double artworkWidth = 0;
    bool operator==(const CardLayout&) const = default;
};
// The card for an available size: 64 points less than the size, at most 1080 by 636, with the
// artwork column taking 40 % of the card's width, at most 430. Never negative.
CardLayout cardLayout(double width, double height);

// --- Page texts

struct Highlight {
    std::string symbol;
    std::string title;
    std::string detail;
    bool operator==(const Highlight&) const = default;
};

std::string title(OnboardingPage page);
std::string text(OnboardingPage page);
// Three rows on the welcome and discover pages, none on the others.
std::vector<Highlight> highlights(OnboardingPage page);

// --- Header

inline constexpr const char* kEyebrow = "A GOOD PLACE TO START";
inline constexpr const char* kCloseLabel = "Close welcome guide";
// Why a step the user has not reached yet cannot be chosen in the first-run guide.
inline constexpr const char* kStepBarName = "Steps";
inline constexpr const char* kStepAheadReason = "Reach this step with Continue first";
// "01 / 04" … "04 / 04".
std::string stepCounter(OnboardingPage page);
// "Step 1 of 4".
std::string stepCounterAccessibleName(OnboardingPage page);
// "Step 2: See the whole picture."
std::string stepAccessibleName(OnboardingPage step);

enum class StepTone { current, passed, ahead };
StepTone stepTone(OnboardingPage step, OnboardingPage current);
// In the first-run guide only the pages already reached can be chosen; the welcome guide frees
// them all.
bool isStepEnabled(OnboardingPage step, OnboardingPage furthest, bool isWelcomeGuide);
// Where a key moves the step bar's focus from `from`: to the nearest enabled step after or before
// it, or to the first or last enabled step. Locked steps are passed over; with no enabled step
// that way the focus stays on `from`.
enum class StepKey { next, previous, first, last };
OnboardingPage stepAfterKey(OnboardingPage from, StepKey key, OnboardingPage furthest, bool isWelcomeGuide);

// The access page runs from the top of its area and sits closer to the card's edges; the others
// sit centred between the header and the footer. Every page scrolls where the card is too short
// for it.
bool pageRunsFromTop(OnboardingPage page);
int columnVerticalPadding(OnboardingPage page);
// Room above the page body under the page text.
int bodySpacing(OnboardingPage page);

// --- Footer

OnboardingPage pageBefore(OnboardingPage page);
OnboardingPage pageAfter(OnboardingPage page);

struct Footer {
    bool showsBack = false;
    // The forward button's title; none on the review page, which shows the read-only badge.
    std::optional<std::string> forwardTitle;
    std::optional<std::string> statusLine;
    bool operator==(const Footer&) const = default;
};
inline constexpr const char* kReadOnlyBadge = "Read-only scan";
// `choicesBelow`: the review page's scan choices are not whole in view (a card too short for
// them under the title): its forward button, "Continue", brings them there in place of the badge.
Footer footer(OnboardingPage page, FullDiskAccessState fullDiskAccess, bool isCheckingFullDiskAccess,
              bool choicesBelow = false);

// --- Artwork panel

struct Artwork {
    const char* backdrop;
    const char* mascot;
    const char* tagline;
    const char* accessibleDescription;
};
Artwork artwork(OnboardingPage page);
inline constexpr const char* kClosingLine = PlatformWords::kCalmerWay.data();

// --- Drops and the start-scan alert

inline constexpr const char* kAlertTitle = "Couldn’t start the scan";
inline constexpr const char* kAlertFallback = "Choose another location and try again.";
// The drop held no link to an item.
inline constexpr const char* kDropUnreadable = PlatformWords::kDropFolderToStart.data();
// The drop named something other than an existing folder on this computer.
inline constexpr const char* kDropNotAFolder = PlatformWords::kDropFolderToChoose.data();
inline constexpr const char* kDropOverlayTitle = "Drop a folder to choose it";
inline constexpr const char* kDropOverlayText = "You can set access before the read-only scan.";

}  // namespace OnboardingRules
