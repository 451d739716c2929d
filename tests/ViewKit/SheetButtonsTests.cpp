// Which button Return presses in a sheet, and which one is drawn prominent: inside the sheet
// host's dialog, where Qt would otherwise make the first or the focused push button the default.

#include <gtest/gtest.h>

#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/SheetTestSupport.h"
#include "ViewKit/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include <cmath>

using tavrik::test::PresentedSheet;

namespace {

// A sheet with "Cancel" and "Go"; `named` makes "Go" the sheet's default.
class TwoButtonSheet : public QWidget {
public:
    explicit TwoButtonSheet(bool named) {
        resize(360, 120);
        row_ = new QHBoxLayout(this);
        for (const char* title : {"Cancel", "Go"})
            row_->addWidget(new QPushButton(QString::fromLatin1(title), this));
        if (named) SheetButtons::setDefault(findChildren<QPushButton*>().last());
    }
    // A button that appears while the sheet is up, as a report's rows or a changed footer do.
    void addLater() {
        auto* later = new QPushButton(QStringLiteral("Later"));
        row_->addWidget(later);
        later->show();
    }

private:
    QHBoxLayout* row_;
};

double luminance(const QColor& colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Return presses the button holding the focus; elsewhere in the sheet only the one the sheet names.
TEST(SheetButtons, ReturnPressesTheFocusedButtonElseOnlyTheOneTheSheetNames) {
    {
        PresentedSheet<TwoButtonSheet> sheet(false);
        EXPECT_TRUE(sheet.returnPresses().isEmpty());  // not the first button, each focused one itself
        sheet.view().addLater();
        EXPECT_TRUE(sheet.returnPresses().isEmpty());
    }
    {
        PresentedSheet<TwoButtonSheet> sheet(true);
        EXPECT_EQ(sheet.returnPresses(), QStringList{QStringLiteral("Go")});  // wherever the focus is
        sheet.view().addLater();
        EXPECT_EQ(sheet.returnPresses(), QStringList{QStringLiteral("Go")});
    }
}

TEST(ProminentButton, ItsContentReadsOnEveryProminentFillInBothAppearances) {
    Theme::instance();
    const QPalette original = QApplication::palette();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(AppearancePalette::make(appearance));
        ASSERT_EQ(Theme::appearance(), appearance);
        const QColor content = ProminentButton::contentColour();
        for (const ThemeColor& tint : {Theme::accent(), Theme::reclaim()}) {
            const QColor fill = tint.resolved(appearance);
            EXPECT_GE(contrast(content, fill), 3.0) << (appearance == Appearance::dark ? "dark " : "light ")
                                                     << fill.name().toStdString();
        }
    }
    QApplication::setPalette(original);
    QPushButton plain;
    QPushButton marked;
    ProminentButton::mark(&marked, Theme::reclaim());
    EXPECT_FALSE(ProminentButton::tint(&plain));
    ASSERT_TRUE(ProminentButton::tint(&marked));
    EXPECT_EQ(ProminentButton::tint(&marked)->resolved(Appearance::dark), Theme::reclaim().resolved(Appearance::dark));
}
