#include <gtest/gtest.h>

#include "Support/RecordingClipboard.h"
#include "ViewKit/CopyFeedbackState.h"
#include "ViewKit/ViewTimeline.h"

using tavrik::test::RecordingClipboard;
using Press = CopyFeedbackState::Press;

TEST(CopyFeedbackState, OnlyTheLatestPressReturnsTheLabel) {
    RecordingClipboard clipboard;
    ManualTimeline timeline;
    CopyFeedbackState state(clipboard, timeline, nullptr);
    EXPECT_EQ(state.press("/a", {}, false), Press::copied);
    EXPECT_TRUE(state.copied());
    timeline.advance(1.5);
    EXPECT_EQ(state.press("/b", {}, false), Press::copied);  // pressing while "Copied" shows copies again
    timeline.advance(0.6);  // the first press's reset is due and finds a newer token
    EXPECT_TRUE(state.copied());
    timeline.advance(1.3);
    EXPECT_TRUE(state.copied());
    timeline.advance(0.11);  // 2.0 s after the second press
    EXPECT_FALSE(state.copied());
    EXPECT_EQ(clipboard.texts, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(state.token(), 2u);
}

TEST(CopyFeedbackState, ARefusingGuardChangesNothing) {
    RecordingClipboard clipboard;
    ManualTimeline timeline;
    CopyFeedbackState state(clipboard, timeline, nullptr);
    int asked = 0;
    bool allow = true;
    const auto guard = [&] {
        ++asked;
        return allow;
    };
    ASSERT_EQ(state.press("kept", guard, false), Press::copied);
    timeline.advance(1);
    allow = false;
    EXPECT_EQ(state.press("refused", guard, false), Press::refused);
    EXPECT_EQ(asked, 2);  // also asked while "Copied" shows
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"kept"});
    EXPECT_TRUE(state.copied());
    EXPECT_EQ(state.token(), 1u);
    timeline.advance(1.01);  // the earlier press's own reset still happens on time
    EXPECT_FALSE(state.copied());
    EXPECT_EQ(timeline.pendingCount(), 0);
}

TEST(CopyFeedbackState, FeedbackOnlyForTextTheClipboardHolds) {
    RecordingClipboard clipboard;
    ManualTimeline timeline;
    CopyFeedbackState state(clipboard, timeline, nullptr);
    clipboard.accepts = false;
    EXPECT_EQ(state.press("/a", {}, false), Press::notTaken);
    EXPECT_FALSE(state.copied());
    EXPECT_EQ(state.token(), 0u);
    EXPECT_EQ(timeline.pendingCount(), 0);

    // An empty text is a text: the clipboard holds it, and the button confirms it.
    clipboard.accepts = true;
    EXPECT_EQ(state.press("", {}, false), Press::copied);
    EXPECT_EQ(clipboard.texts.back(), "");
    EXPECT_TRUE(state.copied());
}

TEST(CopyFeedbackState, LabelCrossFadesUnlessMotionIsReduced) {
    RecordingClipboard clipboard;
    ManualTimeline timeline;
    CopyFeedbackState state(clipboard, timeline, nullptr);
    state.press("x", {}, false);
    EXPECT_EQ(state.feedbackProgress(), 0);
    EXPECT_TRUE(state.isAnimating());
    timeline.advance(0.05);
    EXPECT_GT(state.feedbackProgress(), 0.3);
    EXPECT_LT(state.feedbackProgress(), 1);
    timeline.advance(0.2);
    EXPECT_EQ(state.feedbackProgress(), 1);
    EXPECT_FALSE(state.isAnimating());

    CopyFeedbackState reduced(clipboard, timeline, nullptr);
    reduced.press("x", {}, true);
    EXPECT_EQ(reduced.feedbackProgress(), 1);
    EXPECT_FALSE(reduced.isAnimating());
    timeline.advance(2);
    EXPECT_EQ(reduced.feedbackProgress(), 0);  // back at once, as the setting was at the press
}
