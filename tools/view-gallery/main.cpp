// view-gallery: renders the registered views with fixture data to PNG files, for review.
//
//   view-gallery [--dark] [--reduce-motion] [--scale N] OUTDIR [NAME…]
//   view-gallery --list
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Writes OUTDIR/NAME.png
// for every named view, or for all of them; exits 2 on an unknown name or a bad argument and 1
// when a picture could not be written.

#include "Gallery.h"

#include "ViewKit/ApplicationLook.h"
#include "ViewKit/MotionPreferences.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct Arguments {
    bool list = false;
    bool dark = false;
    bool reduceMotion = false;
    double scale = 1;
    QString outDir;
    std::vector<QString> names;
};

int usage() {
    std::fputs(
        "usage: view-gallery [--dark] [--reduce-motion] [--scale N] OUTDIR [NAME...]\n"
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
        } else if (std::strcmp(argument, "--scale") == 0 && i + 1 < argc) {
            arguments.scale = std::atof(argv[++i]);
            if (!(arguments.scale >= 0.5 && arguments.scale <= 4)) return false;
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

// Draws the windows that float over `window` (tool tips, popovers) into `image` where they stand.
void drawFloatingWindows(QImage& image, QWidget& window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == &window) continue;
        const bool tip = top->inherits("QTipLabel");
        const bool popup = top->windowType() == Qt::Popup && window.isAncestorOf(top->parentWidget());
        if (!tip && !popup) continue;
        QPainter painter(&image);
        painter.drawPixmap(window.mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
        top->hide();
    }
}

// Asks the view under `point` for its tool tip, as a resting pointer does.
void askForToolTip(QWidget& window, QPoint point) {
    QWidget* target = window.childAt(point);
    if (!target) target = &window;
    const QPoint local = target->mapFrom(&window, point);
    QHelpEvent help(QEvent::ToolTip, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &help);
    QApplication::processEvents();
}

QImage renderWidget(const Gallery::Entry& entry, const Gallery::Context& context) {
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    const int margin = entry.options.margin;
    layout->setContentsMargins(margin, margin, margin, margin);
    QWidget* view = entry.widget(context);
    layout->addWidget(view, 0, Qt::AlignCenter);
    window->adjustSize();
    window->show();
    QApplication::processEvents();
    if (entry.options.shown) {
        entry.options.shown();
        QApplication::processEvents();
    }
    context.timeline->advance(entry.options.at);
    QApplication::processEvents();
    if (entry.options.sheet) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String(entry.options.sheet))
                return dialog->grab().toImage();
        }
        std::fprintf(stderr, "view-gallery: %s presented no sheet %s\n", qPrintable(entry.name),
                     entry.options.sheet);
        return {};
    }
    if (entry.options.toolTipAt) askForToolTip(*window, *entry.options.toolTipAt);
    QImage image = window->grab().toImage();
    drawFloatingWindows(image, *window);
    return image;
}

QImage renderPainting(const Gallery::Entry& entry, const Gallery::Context& context) {
    const int margin = entry.options.margin;
    const QSize logical = entry.size + QSize(2 * margin, 2 * margin);
    QImage image(logical * context.scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(context.scale);
    image.fill(Theme::background().resolved(context.appearance));
    context.timeline->advance(entry.options.at);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.translate(margin, margin);
    entry.paint(painter, context);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) return usage();

    // Before the application object: the platform, the scale and the motion setting.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (arguments.scale != 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(arguments.scale));
    if (arguments.reduceMotion) qputenv(MotionPreferences::kEnvironmentVariable, "1");

    QApplication application(argc, argv);
    QApplication::setOrganizationName("Tavrik");
    QApplication::setApplicationName("Tavrik");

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
        const Gallery::Context context{appearance, MotionPreferences::shared().reduceMotion(),
                                       arguments.scale, &timeline};
        const QImage image = entry.widget ? renderWidget(entry, context) : renderPainting(entry, context);
        const QString path = QDir(arguments.outDir).filePath(entry.name + QStringLiteral(".png"));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "view-gallery: could not write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
