#include <gtest/gtest.h>

#include <clocale>

#ifdef TAVRIK_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TAVRIK_TEST_GUI
    // Test discovery runs the binary at build time, where no display may exist.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("TavrikTests");
    TestApplication::setApplicationName("TavrikTests");
    return RUN_ALL_TESTS();
}
