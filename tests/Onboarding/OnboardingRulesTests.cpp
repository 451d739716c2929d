/*
 * Checks the onboarding rules as plain functions: pages, states and window sizes go in, and the
 * answers are compared without a window or an event loop. Larger sets of cases sit in local tables
 * that a loop walks with non-fatal checks, so one failing row does not hide the next. The pages'
 * raw values run from 0 to 3 in guide order, and some tables are indexed by them, so reordering
 * the pages breaks those tables. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Onboarding/OnboardingRules.h"

using OnboardingRules::CardLayout;

TEST(OnboardingRules, CardTakesTheWindowLessItsMarginUpToItsLargestSize) {
    struct Row {
        double width, height;
        CardLayout expected;
    };
    // The rows imply a margin of 64 both ways: 1100 - 64 = 1036 stays under the 1080 limit, while
    // 720 - 64 = 656 is held to 636. The artwork takes 0.4 of the card's width, so 1036 gives
    // 414.4, but 1080 would give 432 and is held to 430. A window of 40 by 30 is smaller than the
    // margin, and all three sizes stop at zero.
    const Row rows[] = {
        {1100, 720, {1036, 636, 414.4}},  // the window's minimum and the welcome sheet
        {1600, 1000, {1080, 636, 430}},
        {2000, 1200, {1080, 636, 430}},
        {1144, 700, {1080, 636, 430}},  // exactly the largest card
        {40, 30, {0, 0, 0}},            // never negative
    };
    for (const Row& row : rows) {
        const CardLayout layout = OnboardingRules::cardLayout(row.width, row.height);
        // The comparison allows a few units of rounding, since 414.4 has no exact binary form. The
        // window size in the message tells which row failed.
        EXPECT_DOUBLE_EQ(layout.cardWidth, row.expected.cardWidth) << row.width << "x" << row.height;
        EXPECT_DOUBLE_EQ(layout.cardHeight, row.expected.cardHeight) << row.width << "x" << row.height;
        EXPECT_DOUBLE_EQ(layout.artworkWidth, row.expected.artworkWidth) << row.width << "x" << row.height;
    }
}

TEST(OnboardingRules, HeaderAndFooterFollowThePage) {
    struct Row {
        OnboardingPage page;
        const char* counter;
        const char* counterName;
        bool back;
        // An empty optional must equal an empty optional here, so a page that gained a forward
        // title would fail as surely as one that lost it.
        std::optional<std::string> forward;  // none: the read-only badge
        bool statusLine;
        size_t highlights;
    };
    const Row rows[] = {
        {OnboardingPage::welcome, "01 / 04", "Step 1 of 4", false, "Continue", false, 3},
        {OnboardingPage::discover, "02 / 04", "Step 2 of 4", true, "Continue", false, 3},
        {OnboardingPage::access, "03 / 04", "Step 3 of 4", true, "Choose what to scan", true, 0},
        {OnboardingPage::review, "04 / 04", "Step 4 of 4", true, std::nullopt, true, 0},
    };
    for (const Row& row : rows) {
        const int raw = OnboardingRules::rawValue(row.page);
        // One access state serves all rows, because this table checks only whether a status line
        // exists; its wording has a test of its own.
        const auto footer = OnboardingRules::footer(row.page, FullDiskAccessState::verified, false);
        EXPECT_EQ(OnboardingRules::stepCounter(row.page), row.counter) << raw;
        EXPECT_EQ(OnboardingRules::stepCounterAccessibleName(row.page), row.counterName) << raw;
        EXPECT_EQ(footer.showsBack, row.back) << raw;
        EXPECT_EQ(footer.forwardTitle, row.forward) << raw;
        EXPECT_EQ(footer.statusLine.has_value(), row.statusLine) << raw;
        EXPECT_EQ(OnboardingRules::highlights(row.page).size(), row.highlights) << raw;
    }
    // A review page whose choices are out of view leads to them with Continue; no other page changes.
    const auto below = OnboardingRules::footer(OnboardingPage::review, FullDiskAccessState::verified, false, true);
    EXPECT_EQ(below.forwardTitle, "Continue");
    // Compared with the same page's usual footer, so the extra flag may change the button but not
    // the words of the status line.
    EXPECT_EQ(below.statusLine, OnboardingRules::footer(OnboardingPage::review, FullDiskAccessState::verified, false).statusLine);
    for (const Row& row : rows) {
        if (row.page == OnboardingPage::review) continue;
        EXPECT_EQ(OnboardingRules::footer(row.page, FullDiskAccessState::verified, false, true),
                  OnboardingRules::footer(row.page, FullDiskAccessState::verified, false));
    }
    // The spoken number counts from one and the raw value from zero, so discover, raw value 1,
    // reads as step 2.
    EXPECT_EQ(OnboardingRules::stepAccessibleName(OnboardingPage::discover), "Step 2: See the whole picture.");
    EXPECT_EQ(OnboardingRules::title(OnboardingPage::welcome), "Meet your disk\u2019s new map.");
}

TEST(OnboardingRules, AccessStatusLineShowsAnOpenCheckBeforeAnyEarlierResult) {
    using State = FullDiskAccessState;
    struct Row {
        State state;
        bool checking;
        const char* startsWith;
    };
    // The first two rows differ only in the earlier result and expect the same words, which proves
    // that a running check wins over it.
    const Row rows[] = {
        {State::verified, true, "Checking access."},
        {State::notVerified, true, "Checking access."},
        {State::verified, false, "Access checked."},
        {State::unavailable, false, "Access couldn\u2019t be confirmed on this computer."},
        {State::notVerified, false, "These permissions are optional."},
    };
    for (const Row& row : rows) {
        const auto line = OnboardingRules::footer(OnboardingPage::access, row.state, row.checking).statusLine;
        // Stops the test on a missing line, since the next check dereferences the optional.
        ASSERT_TRUE(line.has_value());
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // for a line with this prefix and npos for any other.
        EXPECT_EQ(line->rfind(row.startsWith, 0), 0u) << *line;
    }
    // The review page's line does not depend on the check.
    EXPECT_EQ(OnboardingRules::footer(OnboardingPage::review, State::notVerified, true).statusLine,
              OnboardingRules::footer(OnboardingPage::review, State::verified, false).statusLine);
}

TEST(OnboardingRules, StepBarTintsAndUnlocksByThePagesReached) {
    using P = OnboardingPage;
    using Tone = OnboardingRules::StepTone;
    // On the access page: the pages before it are passed, the one after it ahead.
    const Tone tones[] = {Tone::passed, Tone::passed, Tone::current, Tone::ahead};
    // The expected tone is looked up by raw value, so the array must list the pages in guide
    // order.
    for (P step : OnboardingRules::kPages)
        EXPECT_EQ(OnboardingRules::stepTone(step, P::access), tones[OnboardingRules::rawValue(step)]);

    // The first-run guide with the discover page reached: welcome and discover only.
    const bool firstRun[] = {true, true, false, false};
    for (P step : OnboardingRules::kPages) {
        // The second argument is the furthest page reached: with discover, raw values 0 and 1 are
        // open, 2 and 3 locked.
        EXPECT_EQ(OnboardingRules::isStepEnabled(step, P::discover, false), firstRun[OnboardingRules::rawValue(step)]);
        EXPECT_TRUE(OnboardingRules::isStepEnabled(step, P::welcome, true));  // the welcome guide frees them all
    }
}

// The keys pass over the steps not reached yet: focus never rests on a step that cannot be chosen.
TEST(OnboardingRules, StepKeysPassOverLockedSteps) {
    using P = OnboardingPage;
    using K = OnboardingRules::StepKey;
    struct Row {
        P from;
        K key;
        P furthest;
        bool welcomeGuide;
        P to;
    };
    // With no open step in the key's direction the focus stays where it is, at either end as well
    // as before a locked step. The last key goes to the furthest page reached, so with access
    // reached it lands there and not on review. In the welcome guide the furthest page stops
    // counting: from discover, next gives access although only welcome was reached.
    const Row rows[] = {
        {P::welcome, K::next, P::discover, false, P::discover},
        {P::discover, K::next, P::discover, false, P::discover},  // access and review are locked
        {P::discover, K::last, P::discover, false, P::discover},
        {P::welcome, K::last, P::access, false, P::access},
        {P::access, K::first, P::access, false, P::welcome},
        {P::access, K::previous, P::access, false, P::discover},
        {P::welcome, K::previous, P::access, false, P::welcome},
        {P::welcome, K::next, P::welcome, false, P::welcome},
        {P::discover, K::next, P::welcome, true, P::access},  // the welcome guide frees them all
        {P::welcome, K::last, P::welcome, true, P::review},
        {P::review, K::next, P::review, false, P::review},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OnboardingRules::stepAfterKey(row.from, row.key, row.furthest, row.welcomeGuide), row.to)
            << OnboardingRules::rawValue(row.from) << " key " << static_cast<int>(row.key);
    }
}

TEST(OnboardingRules, BackAndForwardStayWithinThePages) {
    using P = OnboardingPage;
    // Both ends hold: going back from the first page or forward from the last returns the same
    // page, so callers need no check of their own.
    EXPECT_EQ(OnboardingRules::pageBefore(P::welcome), P::welcome);
    EXPECT_EQ(OnboardingRules::pageBefore(P::review), P::access);
    EXPECT_EQ(OnboardingRules::pageAfter(P::access), P::review);
    EXPECT_EQ(OnboardingRules::pageAfter(P::review), P::review);
    // 4 and -1 lie just outside the raw values 0 to 3, and a number without a page gives an empty
    // result instead of the nearest page.
    EXPECT_EQ(OnboardingRules::page(4), std::nullopt);
    EXPECT_EQ(OnboardingRules::page(-1), std::nullopt);
}
