#include "Onboarding/OnboardingRules.h"
#include "Scanning/PlatformWords.h"

#include <algorithm>
#include <cstdio>

namespace OnboardingRules {

int rawValue(OnboardingPage page) {
    return static_cast<int>(page);
}

std::optional<OnboardingPage> page(long long raw) {
    if (raw < 0 || raw >= kPageCount) return std::nullopt;
    return static_cast<OnboardingPage>(raw);
}

OnboardingPage restoredPage(const std::optional<long long>& stored) {
    return page(stored.value_or(0)).value_or(OnboardingPage::welcome);
}

CardLayout cardLayout(double width, double height) {
    CardLayout layout;
    layout.cardWidth = std::max(0.0, std::min(width - 64, 1080.0));
    layout.cardHeight = std::max(0.0, std::min(height - 64, 636.0));
    layout.artworkWidth = std::min(0.4 * layout.cardWidth, 430.0);
    return layout;
}

std::string title(OnboardingPage page) {
    switch (page) {
        case OnboardingPage::welcome: return "Meet your disk’s new map.";
        case OnboardingPage::discover: return "See the whole picture.";
        case OnboardingPage::access: return "See more with access.";
        case OnboardingPage::review: return "Your space, your call.";
    }
    return {};
}

std::string text(OnboardingPage page) {
    switch (page) {
        case OnboardingPage::welcome:
            return "Tavrik turns a crowded drive into a clear, explorable picture of what takes up space.";
        case OnboardingPage::discover:
            return PlatformWords::kWatchMapFillIn.data();
        case OnboardingPage::access:
            return PlatformWords::kSystemProtectsFolders.data();
        case OnboardingPage::review:
            return "Choose where your first map begins. You can change it anytime.";
    }
    return {};
}

std::vector<Highlight> highlights(OnboardingPage page) {
    switch (page) {
        case OnboardingPage::welcome:
            return {{"square.grid.3x3.fill", "Explore every corner", "Follow the biggest folders down to their contents."},
                    {"circle.dotted.circle.fill", "Spot the space hogs", "See large files and folders at a glance."},
                    {"sparkle.magnifyingglass", "Find your way back",
                     PlatformWords::kSearchBrowseOpen.data()}};
        case OnboardingPage::discover:
            return {{"externaldrive.fill", "Start with the whole disk", "Scan all accessible folders on your startup disk."},
                    {"waveform.path", "See progress live", "The map grows while Tavrik is still scanning."},
                    {"lock.shield.fill", "Read-only from the start", "Scanning never changes or removes your files."}};
        case OnboardingPage::access:
        case OnboardingPage::review:
            return {};
    }
    return {};
}

std::string stepCounter(OnboardingPage page) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d / %02d", rawValue(page) + 1, kPageCount);
    return buffer;
}

std::string stepCounterAccessibleName(OnboardingPage page) {
    return "Step " + std::to_string(rawValue(page) + 1) + " of " + std::to_string(kPageCount);
}

std::string stepAccessibleName(OnboardingPage step) {
    return "Step " + std::to_string(rawValue(step) + 1) + ": " + title(step);
}

StepTone stepTone(OnboardingPage step, OnboardingPage current) {
    if (step == current) return StepTone::current;
    return rawValue(step) < rawValue(current) ? StepTone::passed : StepTone::ahead;
}

bool isStepEnabled(OnboardingPage step, OnboardingPage furthest, bool isWelcomeGuide) {
    return isWelcomeGuide || rawValue(step) <= rawValue(furthest);
}

OnboardingPage stepAfterKey(OnboardingPage from, StepKey key, OnboardingPage furthest, bool isWelcomeGuide) {
    const bool forward = key == StepKey::next || key == StepKey::first;
    int at = key == StepKey::first ? -1 : key == StepKey::last ? kPageCount : rawValue(from);
    for (at += forward ? 1 : -1; at >= 0 && at < kPageCount; at += forward ? 1 : -1) {
        const OnboardingPage step = kPages[static_cast<size_t>(at)];
        if (isStepEnabled(step, furthest, isWelcomeGuide)) return step;
    }
    return from;
}

bool pageRunsFromTop(OnboardingPage page) {
    return page == OnboardingPage::access;
}

int columnVerticalPadding(OnboardingPage page) {
    return pageRunsFromTop(page) ? 24 : 37;
}

int bodySpacing(OnboardingPage page) {
    switch (page) {
        case OnboardingPage::access: return 18;
        case OnboardingPage::review: return 28;
        default: return 29;
    }
}

OnboardingPage pageBefore(OnboardingPage page) {
    return OnboardingRules::page(rawValue(page) - 1).value_or(OnboardingPage::welcome);
}

OnboardingPage pageAfter(OnboardingPage page) {
    return OnboardingRules::page(rawValue(page) + 1).value_or(OnboardingPage::review);
}

Footer footer(OnboardingPage page, FullDiskAccessState fullDiskAccess, bool isCheckingFullDiskAccess,
              bool choicesBelow) {
    Footer footer;
    footer.showsBack = page != OnboardingPage::welcome;
    switch (page) {
        case OnboardingPage::welcome:
        case OnboardingPage::discover:
            footer.forwardTitle = "Continue";
            break;
        case OnboardingPage::access:
            footer.forwardTitle = "Choose what to scan";
            if (isCheckingFullDiskAccess) {
                footer.statusLine = PlatformWords::kCheckingAccess.data();
            } else if (fullDiskAccess == FullDiskAccessState::verified) {
                footer.statusLine = "Access checked. Photos and Music have their own optional permissions.";
            } else if (fullDiskAccess == FullDiskAccessState::unavailable) {
                footer.statusLine = PlatformWords::kAccessNotConfirmed.data();
            } else {
                footer.statusLine = PlatformWords::kPermissionsOptional.data();
            }
            break;
        case OnboardingPage::review:
            if (choicesBelow) footer.forwardTitle = "Continue";
            footer.statusLine =
                "Scans are read-only. Tavrik cleans selected safe items only after you review and confirm them.";
            break;
    }
    return footer;
}

Artwork artwork(OnboardingPage page) {
    switch (page) {
        case OnboardingPage::welcome:
            return {"OnboardingWelcomeBackdrop", "OnboardingWelcomePimmo", "A little more room to breathe.",
                    "Tavrik waves hello inside a glowing storage orbit."};
        case OnboardingPage::discover:
            return {"OnboardingDiscoverBackdrop", "OnboardingDiscoverPimmo", "Find the shape of your space.",
                    "Tavrik explores folders with a magnifying glass."};
        case OnboardingPage::access:
            return {"OnboardingAccessBackdrop", "OnboardingAccessPimmo", PlatformWords::kComputerInYourHands.data(),
                    "Tavrik holds a translucent privacy shield."};
        case OnboardingPage::review:
            return {"OnboardingReviewBackdrop", "OnboardingReviewPimmo", "Make space for what matters.",
                    "Tavrik holds a review card and a green checkmark."};
    }
    return artwork(OnboardingPage::welcome);
}

}  // namespace OnboardingRules
