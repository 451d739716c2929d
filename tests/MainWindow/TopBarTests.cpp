// The top bar on the offscreen platform, against a real window state and disk map model.

#include <gtest/gtest.h>

#include "MainWindow/TopBar.h"
#include "MainWindowStateTestSupport.h"
#include "ViewKit/ViewTestEnvironment.h"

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
