#include <gtest/gtest.h>

#include "Platform/Settings.h"
#include "Support/RecordingClipboard.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/ViewTimeline.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

using tavrik::test::RecordingClipboard;

namespace {

QString accessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

}  // namespace

TEST(CopyFeedbackButton, PressCopiesAndConfirmsForTwoSeconds) {
    RecordingClipboard clipboard;
    MemorySettingsStore settings;
    MotionPreferences motion(settings, nullptr, false);
    ManualTimeline timeline;
    CopyFeedbackButton button(QStringLiteral("Copy <b>&%1"), QStringLiteral("/home/pat/caf\u00e9 & co"), {},
                              {&clipboard, &motion, &timeline});
    EXPECT_EQ(accessibleName(&button), QStringLiteral("Copy <b>&%1"));  // the title, literally
    const QSize size = button.sizeHint();

    button.click();
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"/home/pat/caf\xC3\xA9 & co"});
    EXPECT_EQ(button.labelText(), QStringLiteral("Copied"));
    EXPECT_EQ(accessibleName(&button), QStringLiteral("Copied"));
    EXPECT_EQ(button.sizeHint(), size);  // wide enough for both labels
    EXPECT_TRUE(button.isEnabled());
    timeline.advance(2.01);
    EXPECT_EQ(button.labelText(), QStringLiteral("Copy <b>&%1"));
}

TEST(CopyFeedbackButton, NoFeedbackWhenTheGuardRefusesOrTheClipboardDoesNotTake) {
    RecordingClipboard clipboard;
    MemorySettingsStore settings;
    MotionPreferences motion(settings, nullptr, false);
    ManualTimeline timeline;
    CopyFeedbackButton guarded(QStringLiteral("Copy exact script"), QStringLiteral("rm -r x"),
                               [] { return false; }, {&clipboard, &motion, &timeline});
    guarded.click();
    EXPECT_TRUE(clipboard.texts.empty());
    EXPECT_EQ(guarded.labelText(), QStringLiteral("Copy exact script"));

    clipboard.accepts = false;
    CopyFeedbackButton button(QStringLiteral("Copy"), QStringLiteral("x"), {},
                              {&clipboard, &motion, &timeline});
    button.click();
    EXPECT_EQ(clipboard.texts.size(), 1u);
    EXPECT_EQ(button.labelText(), QStringLiteral("Copy"));
    EXPECT_EQ(timeline.pendingCount(), 0);
}

TEST(CopyFeedbackButton, SystemClipboardHoldsTheText) {
    MemorySettingsStore settings;
    MotionPreferences motion(settings, nullptr, true);
    ManualTimeline timeline;
    CopyFeedbackButton button(QStringLiteral("Copy path"), QStringLiteral("/tmp/<b>&%1"), {},
                              {nullptr, &motion, &timeline});
    button.click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/<b>&%1"));
    EXPECT_EQ(button.labelText(), QStringLiteral("Copied"));
    EXPECT_EQ(button.feedback().feedbackProgress(), 1);  // reduce motion: no cross-fade
}
