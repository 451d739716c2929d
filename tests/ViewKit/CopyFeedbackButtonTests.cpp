/*
 * Clicks a CopyFeedbackButton and compares what reached the clipboard with what the label then
 * says. Most tests read a recording clipboard from ViewTestEnvironment, which can also be set not
 * to accept a text, and move the timeline by hand instead of waiting. One test reads the system
 * clipboard.
 */
#include <gtest/gtest.h>

#include "ViewKit/CopyFeedbackButton.h"
#include "ViewTestEnvironment.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

namespace {

// Asks through Qt's accessibility interface, so the tests see the name a screen reader would get.
QString accessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

}  // namespace

TEST(CopyFeedbackButton, PressCopiesAndConfirmsForTwoSeconds) {
    ViewTestEnvironment environment;
    // Markup, an ampersand and a percent sign would change if the title were taken as rich text, a
    // mnemonic or a format string.
    CopyFeedbackButton button(QStringLiteral("Copy <b>&%1"), QStringLiteral("/home/pat/caf\u00e9 & co"), {},
                              environment.view());
    EXPECT_EQ(accessibleName(&button), QStringLiteral("Copy <b>&%1"));  // the title, literally
    // Taken while the title shows, to compare once the label has changed.
    const QSize size = button.sizeHint();

    button.click();
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{"/home/pat/caf\xC3\xA9 & co"});
    EXPECT_EQ(button.labelText(), QStringLiteral("Copied"));
    EXPECT_EQ(accessibleName(&button), QStringLiteral("Copied"));
    EXPECT_EQ(button.sizeHint(), size);  // wide enough for both labels
    EXPECT_TRUE(button.isEnabled());
    environment.timeline.advance(2.01);
    EXPECT_EQ(button.labelText(), QStringLiteral("Copy <b>&%1"));
}

TEST(CopyFeedbackButton, NoFeedbackWhenTheGuardRefusesOrTheClipboardDoesNotTake) {
    ViewTestEnvironment environment;
    CopyFeedbackButton guarded(
        QStringLiteral("Copy exact script"), QStringLiteral("rm -r x"), [] { return false; },
        environment.view());
    guarded.click();
    EXPECT_TRUE(environment.clipboard.texts.empty());
    EXPECT_EQ(guarded.labelText(), QStringLiteral("Copy exact script"));

    environment.clipboard.accepts = false;
    CopyFeedbackButton button(QStringLiteral("Copy"), QStringLiteral("x"), {}, environment.view());
    button.click();
    // The one entry is this press: the recorder lists a text even when it does not accept it, and
    // the guarded press added none. The unchanged label and empty timeline show that no feedback
    // began.
    EXPECT_EQ(environment.clipboard.texts.size(), 1u);
    EXPECT_EQ(button.labelText(), QStringLiteral("Copy"));
    EXPECT_EQ(environment.timeline.pendingCount(), 0);
}

TEST(CopyFeedbackButton, SystemClipboardHoldsTheText) {
    ViewTestEnvironment environment(true);
    CopyFeedbackButton button(QStringLiteral("Copy path"), QStringLiteral("/tmp/<b>&%1"), {},
                              environment.view(true));
    button.click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/<b>&%1"));
    EXPECT_EQ(button.labelText(), QStringLiteral("Copied"));
    EXPECT_EQ(button.feedback().feedbackProgress(), 1);  // reduce motion: no cross-fade
}

TEST(CopyFeedbackButton, BytesAreCopiedExactlyEvenWhenTheyAreNotUtf8) {
    ViewTestEnvironment environment;
    CopyFeedbackButton button(QStringLiteral("Copy path"), QString(), {}, environment.view());
    // In UTF-8, E9 must be followed by continuation bytes and FF and FE never occur, so decoding
    // this path loses bytes that no re-encoding brings back.
    const std::string latin1Path = "/srv/caf\xE9/\xFF\xFE.bin";
    button.setValueBytes(latin1Path);
    EXPECT_TRUE(button.value().contains(QChar::ReplacementCharacter));  // readable form only
    button.click();
    ASSERT_EQ(environment.clipboard.texts.size(), 1u);
    EXPECT_EQ(environment.clipboard.texts.back(), latin1Path);

    // A text value set later replaces the bytes.
    button.setValue(QStringLiteral("/plain"));
    // Lets the first press's confirmation run out before the next click.
    environment.timeline.advance(2.5);
    button.click();
    EXPECT_EQ(environment.clipboard.texts.back(), "/plain");
}
