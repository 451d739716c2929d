// The top bar on the offscreen platform, against a real window state and disk map model.

#include <gtest/gtest.h>

#include "MainWindow/TopBar.h"
#include "MainWindowStateTestSupport.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QApplication>
#include <QPushButton>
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

// The buttons' symbols are drawn in the appearance's ink, so a change of appearance makes them
// again at once, not only when the model next changes.
TEST_F(TopBarTest, ItsSymbolsAreMadeAgainWhenTheAppearanceChanges) {
    const QPalette before = QApplication::palette();
    TopBar& b = makeBar(1400);
    const auto symbols = [&] {
        return std::vector<qint64>{b.chooseButton()->icon().cacheKey(), b.locationsButton()->icon().cacheKey(),
                                   b.copyButton()->icon().cacheKey(), b.scanButton()->icon().cacheKey()};
    };
    const std::vector<qint64> light = symbols();
    QApplication::setPalette(AppearancePalette::make(Appearance::dark));
    ASSERT_EQ(Theme::appearance(), Appearance::dark);
    const std::vector<qint64> dark = symbols();
    for (size_t i = 0; i < light.size(); ++i) EXPECT_NE(light[i], dark[i]) << "symbol " << i;
    QApplication::setPalette(before);
}
