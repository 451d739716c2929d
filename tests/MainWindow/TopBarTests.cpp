// The top bar on the offscreen platform, against a real window state and disk map model.

#include <gtest/gtest.h>

#include "MainWindow/TopBar.h"
#include "MainWindowStateTestSupport.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/BrandPimmo.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QApplication>
#include <QAccessible>
#include <QFontMetricsF>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tavrik::test;

namespace {

class TopBarTest : public MainWindowStateTest {
protected:
    TopBar& makeBar(int width) {
        if (!window) makeWindow();
        bar = std::make_unique<TopBar>(*model, *window, views.view());
        bar->resize(width, TopBar::kHeight);
        bar->show();
        bar->refresh();
        return *bar;
    }
    ~TopBarTest() override { bar.reset(); }

    ViewTestEnvironment views;
    std::unique_ptr<TopBar> bar;
};

}  // namespace

// A long folder name keeps its start and its end on one line, "/  " first, at both widths.
TEST_F(TopBarTest, ALongLocationNameIsCutInTheMiddleOnly) {
    makeModel();
    mapFolder(temp.mkdirs("Client-Projects-Archive-2019-2024-final-copy"));
    for (const int width : {1400, 1100}) {
        TopBar& top = makeBar(width);
        // Without the marks that keep a name's writing direction apart.
        const QString shown = top.locationText().remove(QChar(0x2068)).remove(QChar(0x2069));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/  Cl"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("copy"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(top.locationLabel()->width(), top.isCompact() ? 85 : 120);
    }
}

// The buttons' symbols are drawn in the ink of the appearance in force, at once after a change
// of appearance, not only when the model next changes.
TEST_F(TopBarTest, ItsSymbolsAreDrawnInTheAppearancesInk) {
    Theme::instance();  // follows the application palette from now on
    const QPalette before = QApplication::palette();
    TopBar& b = makeBar(1400);
    // The colour of a symbol's most opaque pixel.
    const auto ink = [](const QAbstractButton* button) {
        const QImage image = button->icon().pixmap(QSize(48, 48), 1.0).toImage();
        QRgb strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > qAlpha(strongest)) strongest = image.pixel(x, y);
        return QColor(strongest).rgb();
    };
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        QApplication::setPalette(AppearancePalette::make(appearance));
        ASSERT_EQ(Theme::appearance(), appearance);
        for (const QAbstractButton* button : {static_cast<QAbstractButton*>(b.chooseButton()),
                                              static_cast<QAbstractButton*>(b.locationsButton()),
                                              static_cast<QAbstractButton*>(b.copyButton()),
                                              static_cast<QAbstractButton*>(b.scanButton())})
            EXPECT_EQ(ink(button), Theme::ink().resolved(appearance).rgb()) << button->text().toStdString();
    }
    QApplication::setPalette(before);
}

// A compact bar shows its buttons' icons alone: each is still named for a screen reader.
TEST_F(TopBarTest, ItsButtonsAreNamedWhereTheyShowTheirIconsAlone) {
    makeModel();
    mapFolder(temp.mkdirs("Projects"));
    for (const int width : {1400, 1100}) {
        TopBar& top = makeBar(width);
        for (const QAbstractButton* button : {static_cast<QAbstractButton*>(top.chooseButton()),
                                              static_cast<QAbstractButton*>(top.locationsButton()),
                                              static_cast<QAbstractButton*>(top.copyButton()),
                                              static_cast<QAbstractButton*>(top.scanButton())})
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(const_cast<QAbstractButton*>(button))
                             ->text(QAccessible::Name)
                             .isEmpty())
                << width << " " << button->toolTip().toStdString();
        if (top.isCompact()) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(top.copyButton())->text(QAccessible::Name),
                      QStringLiteral("Copy summary"));
        }
    }
}

// A name that fits the wide bar's limit is shown whole in a compact bar too, where the bar has
// room for it; only a longer one is cut (above).
TEST_F(TopBarTest, AShortLocationNameIsShownWholeAtBothWidths) {
    makeModel();
    const QString name = QStringLiteral("Holiday-videos");
    mapFolder(temp.mkdirs(name.toStdString()));
    for (const int width : {1400, 1100}) {
        TopBar& top = makeBar(width);
        const QString whole = QStringLiteral("/  ") + name;
        const double advance = QFontMetricsF(top.locationLabel()->font()).horizontalAdvance(whole);
        ASSERT_GT(advance, 85) << "a name longer than the compact limit";
        ASSERT_LE(advance, 118) << "a name within the wide limit";
        EXPECT_EQ(top.locationText().remove(QChar(0x2068)).remove(QChar(0x2069)).toStdString(), whole.toStdString())
            << width;
    }
}

// The mascot's pulse ring at its largest (39 points grown by 1.38), its hover shadow and the
// scanning mascot's orbit reach round its 38-point place without being cut square, and nowhere
// past the bar.
TEST_F(TopBarTest, TheMascotsReachRoundTheirPlaceInsideTheBar) {
    makeModel();
    TopBar& top = makeBar(1100);
    QCoreApplication::processEvents();
    auto* brand = top.findChild<BrandPimmo*>();
    auto* scanning = top.findChild<ScanningPimmo*>();
    ASSERT_TRUE(brand && scanning);
    const QRectF square = brand->mascotSquare();
    ASSERT_EQ(square.size(), QSizeF(38, 38));
    const double ring = 39 * 1.38 / 2;
    EXPECT_TRUE(QRectF(brand->rect()).contains(QRectF(square.center() - QPointF(ring, ring), QSizeF(2 * ring, 2 * ring))));
    EXPECT_TRUE(top.rect().contains(brand->geometry()));
    EXPECT_EQ(brand->geometry().center(), scanning->geometry().center());
    EXPECT_EQ(scanning->size(), scanning->sizeHint().boundedTo(QSize(scanning->sizeHint().width(), TopBar::kHeight)));
    EXPECT_TRUE(top.rect().contains(scanning->geometry()));
}

// While the folder a later launch handed over is read (it may lie on a mount that does not
// answer), the bar and the trail name that folder, not the map still on screen, and say it is
// being opened; once it is mapped they name it as its map.
TEST_F(TopBarTest, AFolderBeingOpenedIsNamedWhileItIsRead) {
    makeModel();
    mapFolder(makeProjectTree("Mapped"));
    TopBar& top = makeBar(1400);
    const std::string asked = makeProjectTree("Asked");
    const auto reading = holdReadsOf(asked);
    model->scanFolderAskedFor(asked);
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    top.refresh();
    const auto plain = [](QString text) { return text.remove(QChar(0x2068)).remove(QChar(0x2069)).toStdString(); };
    EXPECT_EQ(plain(top.locationText()), "/  Asked");
    EXPECT_EQ(top.statusText()->text().toStdString(), "Opening folder…");
    EXPECT_EQ(window->scanRootLabel(), "Asked") << "the trail's first crumb";
    EXPECT_EQ(model->map().selectedURL, temp / "Mapped") << "the map on screen stays until the folder answers";

    reading->open();
    ASSERT_TRUE(eventually([&] {
        return model->map().selectedURL == asked && model->map().snapshot && !model->scanActivity().isScanning;
    }));
    top.refresh();
    EXPECT_EQ(plain(top.locationText()), "/  Asked");
    EXPECT_EQ(window->scanRootLabel(), "Asked");
    EXPECT_NE(top.statusText()->text().toStdString(), "Opening folder…");
}

// A recent folder of the Locations menu is read as its name and its parent's, the "·" between
// them a pause and never "middle dot"; a name that holds one itself is read as it is.
TEST_F(TopBarTest, ARecentFolderIsReadByItsNamesWithoutTheDot) {
    AccessibleItems::install();
    makeModel();
    mapFolder(temp.mkdirs("Backup/Fotos \u00B7 2024"));
    mapFolder(temp.mkdirs("Backup/Music"));
    TopBar& top = makeBar(1400);
    QMenu* menu = top.locationsButton()->menu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAccessibleInterface* menuObject = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(menuObject, nullptr);
    QStringList names;
    for (int i = 0; i < menuObject->childCount(); ++i)
        names << menuObject->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("Fotos \u00B7 2024, Backup"))) << names.join(" | ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Music, Backup"))) << names.join(" | ").toStdString();
}

// The scan button under the keyboard says its new name as a scan starts from it, and its old one
// as the scan ends while the keyboard is still on it; moved elsewhere, the keyboard hears nothing
// of the button's name coming back.
TEST_F(TopBarTest, TheScanButtonUnderTheKeyboardSaysItsNewNameOnce) {
    const auto said = [&](QWidget* where) {
        QAccessibleInterface* last = ScreenReader::lastSaid(where);
        return last ? last->text(QAccessible::Name) : QString();
    };
    makeModel();
    mapFolder(makeProjectTree("Home"));
    TopBar& top = makeBar(1400);
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    for (const bool keysStay : {true, false}) {
        QWidget* scan = top.scanButton();
        scan->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(scan->hasFocus());
        const auto gate = holdScansAtGate();
        QTest::keyClick(scan, Qt::Key_Space);
        ASSERT_TRUE(eventually([&] { return model->scanActivity().isScanning; }));
        top.refresh();
        EXPECT_EQ(said(&top), QStringLiteral("Stop measuring")) << keysStay;
        QAccessibleInterface* stop = ScreenReader::lastSaid(&top);
        top.refresh();
        EXPECT_EQ(ScreenReader::lastSaid(&top), stop) << "said once";

        if (!keysStay) top.locationsButton()->setFocus(Qt::TabFocusReason);
        gate->open();
        ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
        top.refresh();
        EXPECT_EQ(said(&top), keysStay ? QStringLiteral("Scan again") : QStringLiteral("Stop measuring")) << keysStay;
    }
}
