// The keyboard's share of the toolkit: the one focus ring stands out against every background a
// control sits on, in both appearances, and a search field empties on Escape before Escape
// reaches its window.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ViewKit/FocusRing.h"
#include "ViewKit/SearchFields.h"
#include "ViewKit/Theme.h"

TEST(FocusRing, StandsAtLeastThreeToOneAgainstEveryBackgroundInBothAppearances) {
    EXPECT_GE(FocusRing::kWidth, 2.0);
    EXPECT_NEAR(FocusRing::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(FocusRing::contrast(Qt::white, Qt::white), 1.0, 0.01);
    struct Background {
        const char* name;
        ThemeColor colour;
    };
    const Background backgrounds[] = {{"background", Theme::background()},
                                      {"surface", Theme::surface()},
                                      {"soft accent", Theme::accentSoft()}};
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor ring = FocusRing::colour(appearance);
        for (const Background& background : backgrounds) {
            EXPECT_GE(FocusRing::contrast(ring, background.colour.resolved(appearance)), 3.0)
                << background.name << (appearance == Appearance::dark ? " (dark)" : " (light)");
        }
        // Over a filled button the ring is set off by the surface band between them.
        for (const ThemeColor& fill : {Theme::accent(), Theme::reclaim()})
            EXPECT_GE(FocusRing::contrast(Theme::surface().resolved(appearance), fill.resolved(appearance)), 3.0);
    }
}

TEST(SearchFields, EscapeEmptiesAFieldWithTextFirstAndThenClosesTheWindow) {
    QDialog sheet;
    auto* layout = new QVBoxLayout(&sheet);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    SearchFields::clearOnEscape(field);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    field->setFocus();
    QSignalSpy edits(field, &QLineEdit::textEdited);
    QTest::keyClicks(field, "cache");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(sheet.isVisible()) << "the first Escape only empties the field";
    EXPECT_EQ(edits.count(), 6) << "five letters typed, then emptied as an edit of the user's";
    field->undo();
    EXPECT_EQ(field->text(), QStringLiteral("cache")) << "and it can be undone";
    field->clear();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible()) << "an empty field lets Escape close the sheet";
}
