// Tavrik's entry point. For now the main window only says that the map is not built yet;
// "--scan PATH" is accepted and ignored until the disk map model exists.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tavrik");
    QApplication::setApplicationName("Tavrik");

    QMainWindow window;
    window.setObjectName("main");
    window.setWindowTitle("Tavrik");
    auto* label = new QLabel("The disk map is not built yet.");
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1400, 850);
    window.show();

    // For smoke tests: quit after the given number of milliseconds.
    if (qEnvironmentVariableIsSet("TAVRIK_QUIT_AFTER_MS")) {
        QTimer::singleShot(qEnvironmentVariableIntValue("TAVRIK_QUIT_AFTER_MS"), &app, &QApplication::quit);
    }
    return app.exec();
}
