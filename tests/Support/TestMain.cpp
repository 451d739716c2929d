#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#ifdef TAVRIK_TEST_GUI
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "Support/TestPointer.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef TAVRIK_TEST_GUI
namespace {

QtMessageHandler previousHandler = nullptr;

// A view that asks for a symbol name the catalogue does not know fails the test that drew it,
// instead of showing a placeholder nobody notices.
void failOnUnknownSymbols(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "tavrik.symbols") == 0)
        ADD_FAILURE() << message.toStdString();
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TAVRIK_TEST_GUI
    // Test discovery runs the binary at build time, where no display may exist.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen is a desktop's, with room for every window at its full size (windows
    // fit the screen they are on; the default offscreen screen is 800 by 800).
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/tavrik-test-screens-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    previousHandler = qInstallMessageHandler(failOnUnknownSymbols);
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("TavrikTests");
    TestApplication::setApplicationName("TavrikTests");
#ifdef TAVRIK_TEST_GUI
    // The keyboard works the controls as in the application: Return presses the focused button,
    // and the focus ring shows where the keyboard put the focus.
    ButtonKeys::install();
    FocusRing::install();
    // The pointer is where the test's mouse events put it (the desktop's cursor does not follow them).
    tavrik::test::TestPointer::install();
#endif
    return RUN_ALL_TESTS();
}
