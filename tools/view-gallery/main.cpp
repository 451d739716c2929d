// view-gallery: renders the registered views with fixture data to PNG files, for review.
//
//   view-gallery [--dark] [--reduce-motion] [--scale N] [--accessibility] [--screen SCREEN] OUTDIR [NAME…]
//   view-gallery --list
//
// With --screen WIDTHxHEIGHT[@SCALE][+PANEL] (device pixels: "1280x720@1.5+28"), the windows (the
// main window, the guide, the tool windows and the sheets) are laid out at the size the
// application gives them on such a screen, a panel of PANEL pixels along its top, at its scale;
// the other views as they are, at that scale.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Writes OUTDIR/NAME.png
// for every named view, or for all of them; exits 2 on an unknown name or a bad argument and 1
// when a picture could not be written. With --accessibility it also writes OUTDIR/NAME.txt, the
// view's accessibility tree as a screen reader walks it (widget views only).

#include "Gallery.h"
#include "GalleryScreens.h"

#include "ViewKit/AccessibleTree.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/MotionPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryFile>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Arguments {
    bool list = false;
    bool dark = false;
    bool reduceMotion = false;
    bool accessibility = false;
    double scale = 1;
    std::optional<Gallery::ScreenSpec> screen;
    QString outDir;
    std::vector<QString> names;
};

int usage() {
    std::fputs(
        "usage: view-gallery [--dark] [--reduce-motion] [--scale N] [--accessibility]\n"
        "                    [--screen WIDTHxHEIGHT[@SCALE][+PANEL]] OUTDIR [NAME...]\n"
        "       view-gallery --list\n",
        stderr);
    return 2;
}

bool parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--list") == 0) {
            arguments.list = true;
        } else if (std::strcmp(argument, "--dark") == 0) {
            arguments.dark = true;
        } else if (std::strcmp(argument, "--reduce-motion") == 0) {
            arguments.reduceMotion = true;
        } else if (std::strcmp(argument, "--accessibility") == 0) {
            arguments.accessibility = true;
        } else if (std::strcmp(argument, "--scale") == 0 && i + 1 < argc) {
            arguments.scale = std::atof(argv[++i]);
            if (!(arguments.scale >= 0.5 && arguments.scale <= 4)) return false;
        } else if (std::strcmp(argument, "--screen") == 0 && i + 1 < argc) {
            arguments.screen = Gallery::parseScreen(QString::fromLatin1(argv[++i]));
            if (!arguments.screen) return false;
        } else if (argument[0] == '-' && argument[1] == '-') {
            return false;
        } else if (arguments.outDir.isEmpty()) {
            arguments.outDir = QFile::decodeName(argument);
        } else {
            arguments.names.push_back(QString::fromLocal8Bit(argument));
        }
    }
    return arguments.list || !arguments.outDir.isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) return usage();

    // Before the application object: the platform, the scale and the motion setting.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The screen the views are pictured on: a desktop's, as the layout check's (the offscreen
    // platform's own is 800 by 800, which narrows a window the check lays out wider), or the one
    // asked for, at its own scale.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/view-gallery-screen-XXXXXX.json"));
    if (arguments.screen) {
        arguments.scale = arguments.screen->pixelRatio;
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen") {
            std::fputs("view-gallery: --screen needs the offscreen platform\n", stderr);
            return 2;
        }
    } else if (arguments.scale != 1) {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(arguments.scale));
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(Gallery::offscreenConfiguration(
            {arguments.screen.value_or(Gallery::ScreenSpec{QStringLiteral("Desktop"), 1920, 1200, 1, 0})}));
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    if (arguments.reduceMotion) qputenv(MotionPreferences::kEnvironmentVariable, "1");

    QApplication application(argc, argv);
    QApplication::setOrganizationName("Tavrik");
    QApplication::setApplicationName("Tavrik");
    Gallery::applyPanels();

    const std::vector<Gallery::Entry> entries = Gallery::entries();
    if (arguments.list) {
        for (const Gallery::Entry& entry : entries)
            std::printf("%s\n", qPrintable(entry.name));
        return 0;
    }

    std::set<QString> wanted(arguments.names.begin(), arguments.names.end());
    for (const QString& name : wanted) {
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&name](const Gallery::Entry& entry) { return entry.name == name; });
        if (!known) {
            std::fprintf(stderr, "view-gallery: no view named %s (see --list)\n", qPrintable(name));
            return 2;
        }
    }

    // The look exactly as the application starts it, in the appearance asked for.
    const Appearance appearance = arguments.dark ? Appearance::dark : Appearance::light;
    ApplicationLook::start({.appearance = appearance});

    if (!QDir().mkpath(arguments.outDir)) {
        std::fprintf(stderr, "view-gallery: cannot create %s\n", qPrintable(arguments.outDir));
        return 1;
    }
    int failures = 0;
    for (const Gallery::Entry& entry : entries) {
        if (!wanted.empty() && !wanted.count(entry.name)) continue;
        ManualTimeline timeline;
        Gallery::Context context{appearance, MotionPreferences::shared().reduceMotion(), arguments.scale,
                                 &timeline};
        if (arguments.screen && Gallery::isWindowScene(entry)) context.screen = QGuiApplication::primaryScreen();
        QString tree;
        QImage image;
        if (arguments.accessibility && entry.widget) {
            Gallery::Staged staged(entry, context);
            image = staged.grab();
            if (QWidget* pictured = staged.pictured())
                tree = AccessibleTree::text(AccessibleTree::walk(pictured));
        } else {
            image = Gallery::render(entry, context);
        }
        const QString path = QDir(arguments.outDir).filePath(entry.name + QStringLiteral(".png"));
        if (!tree.isEmpty()) {
            QFile file(QDir(arguments.outDir).filePath(entry.name + QStringLiteral(".txt")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(tree.toUtf8()) < 0) {
                std::fprintf(stderr, "view-gallery: could not write %s\n", qPrintable(file.fileName()));
                ++failures;
            }
        }
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "view-gallery: could not write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
