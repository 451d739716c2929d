#include "Gallery.h"

#include "App/AppMenus.h"
#include "App/ShellWindow.h"
#include "Onboarding/OnboardingView.h"
#include "Platform/Clipboard.h"
#include "ViewKit/ScreenFit.h"
#include "ToolWindows/ToolWindow.h"
#include "Tools/TavrikTool.h"
#include "ViewKit/SheetHost.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace Gallery {
namespace {

std::vector<Entry>& registry() {
    static std::vector<Entry> all;
    return all;
}

class GalleryClipboard final : public Clipboard {
public:
    bool setPlainText(const std::string&) override { return true; }
};

// Draws the windows that float over `window` (tool tips, popovers) into `image` where they stand.
void drawFloatingWindows(QImage& image, QWidget& window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == &window) continue;
        const bool tip = top->inherits("QTipLabel");
        const bool popup = top->windowType() == Qt::Popup && window.isAncestorOf(top->parentWidget());
        if (!tip && !popup) continue;
        QPainter painter(&image);
        painter.drawPixmap(window.mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
        // The tip is asked for again by the next picture; a popover stays open with its window.
        if (tip) top->hide();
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

// Whether `widget` belongs to `window`: its own window or one of that window's dialogs.
bool belongsTo(const QWidget* widget, const QWidget* window) {
    for (; widget; widget = widget->parentWidget())
        if (widget == window) return true;
    return false;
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

ViewEnvironment environment(const Context& context) {
    static GalleryClipboard clipboard;
    return {nullptr, context.timeline, nullptr, &clipboard, &fileManager()};
}

RecordingFileManager& fileManager() {
    static RecordingFileManager manager;
    return manager;
}

namespace {

// The view the application presents itself, where a picture's content wraps it in a widget that
// keeps what it needs alive: the tool window inside, or the one view a plain widget holds.
QWidget* presentedView(QWidget* content) {
    if (qobject_cast<ToolWindow*>(content)) return content;
    if (auto* tool = content->findChild<ToolWindow*>(QString(), Qt::FindDirectChildrenOnly)) return tool;
    QLayout* layout = content->layout();
    if (content->metaObject() == &QWidget::staticMetaObject && layout && layout->count() == 1 &&
        layout->itemAt(0)->widget())
        return layout->itemAt(0)->widget();
    return content;
}

// Bounds the view the application presents by the room on the window's screen, as the sheet host
// bounds the content it is given (the room of what the host stands on, `window`): the wrapper
// around it gets the same from the sheet host.
void fitToRoom(QWidget* content, const QWidget* window) {
    QWidget* view = presentedView(content);
    if (view == content) return;
    const QSize room = ScreenFit::room(window);
    view->setMinimumSize(ScreenFit::within(view->minimumSize(), room));
    view->setMaximumSize(ScreenFit::within(view->maximumSize(), room));
}

}  // namespace

QWidget* presenting(const char* key, QWidget* content, std::optional<QSize> size) {
    auto* host = new QWidget;
    host->setFixedSize(120, 80);
    auto* sheets = new SheetHost(host);
    // Shown once the host is on screen, as a sheet of it.
    QMetaObject::invokeMethod(
        host,
        [host, sheets, key, content, size] {
            fitToRoom(content, host);
            sheets->present(QString::fromLatin1(key), content, nullptr, size);
        },
        Qt::QueuedConnection);
    return host;
}

namespace {
constexpr const char* kMovesWithTime = "galleryMovesWithTime";
}  // namespace

void markMovesWithTime(QWidget* widget) {
    widget->setProperty(kMovesWithTime, true);
}

bool movesWithTime(const QWidget* widget) {
    return widget->property(kMovesWithTime).toBool();
}

Options keyboard(Options options, std::function<QWidget*()> target, std::vector<int> keys) {
    options.shown = [target = std::move(target), keys = std::move(keys)] {
        // A view in a sheet shows a few turns after its window does: the keys wait for it, and
        // for its window to hold the keyboard, as they would for a user.
        QElapsedTimer waited;
        waited.start();
        QWidget* widget = target();
        while (!widget && waited.elapsed() < 5'000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            widget = target();
        }
        if (!widget) {
            std::fprintf(stderr, "view-gallery: no view took the keyboard\n");
            return;
        }
        widget->window()->activateWindow();
        while (!widget->window()->isActiveWindow() && waited.elapsed() < 5'000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A key pressed in the window (one nothing answers) makes the keyboard the window's, then
        // the focus is given anew, as Tab gives it, even where the window gave it on showing.
        QKeyEvent anyKey(QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier);
        QApplication::sendEvent(widget->window(), &anyKey);
        QKeyEvent anyKeyUp(QEvent::KeyRelease, Qt::Key_F35, Qt::NoModifier);
        QApplication::sendEvent(widget->window(), &anyKeyUp);
        if (widget->hasFocus()) widget->clearFocus();
        widget->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (const int key : keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(widget, &release);
            QApplication::processEvents();
        }
    };
    return options;
}

Options sheet(const char* key) {
    Options options;
    options.sheet = key;
    return options;
}

bool isWindowScene(const Entry& entry) {
    return entry.widget && (entry.options.sheet || entry.options.window != WindowKind::view);
}

bool addWidget(const char* name, WidgetFactory factory, Options options) {
    registry().push_back({QString::fromUtf8(name), {}, std::move(factory), {}, options});
    return true;
}

bool addSheet(const char* name, WidgetFactory factory, Options options) {
    static constexpr const char* kKey = "gallerySheet";
    options.sheet = kKey;
    return addWidget(name, [factory = std::move(factory)](const Context& context) {
        return presenting(kKey, factory(context));
    }, options);
}

bool addPainting(const char* name, QSize size, PaintFunction paint, Options options) {
    registry().push_back({QString::fromUtf8(name), size, {}, std::move(paint), options});
    return true;
}

std::vector<Entry> entries() {
    std::vector<Entry> sorted = registry();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return sorted;
}

namespace {

// The application's window on `screen` with `view` as its content, at the size the application
// opens it with there.
QWidget* applicationWindow(QWidget* view, QScreen* screen) {
    auto* window = new ShellWindow;
    new AppMenus(window->menuBar(), [](MenuCommand) {});
    window->setScreen(screen);
    window->move(screen->availableGeometry().topLeft());
    window->resize(ShellWindow::firstSize(ScreenFit::room(window)));
    // The content takes the window's size, as the application's does.
    view->setMinimumSize(0, 0);
    view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->setContent(view, qobject_cast<OnboardingView*>(view) != nullptr);
    return window;
}

// A window on `screen` that presents `view` as its tool sheet, as the application's tool window
// host does: at the size the view fixed, if it fixed one.
QWidget* toolWindow(QWidget* view, QScreen* screen) {
    auto* window = new QWidget;
    window->setScreen(screen);
    window->move(screen->availableGeometry().topLeft());
    window->resize(ShellWindow::firstSize(ScreenFit::room(window)));
    auto* sheets = new SheetHost(window);
    const QWidget* tool = presentedView(view);
    const std::optional<QSize> size =
        tool->minimumSize() == tool->maximumSize() ? std::optional(tool->minimumSize()) : std::nullopt;
    QMetaObject::invokeMethod(
        window,
        [window, sheets, view, size] {
            fitToRoom(view, window);
            sheets->present(QString::fromLatin1(kToolSheetKey), view, nullptr, size);
        },
        Qt::QueuedConnection);
    return window;
}

}  // namespace

Staged::Staged(const Entry& entry, const Context& context) : entry_(entry), onScreen_(context.screen) {
    QWidget* view = entry.widget(context);
    if (entry.options.window == WindowKind::application && context.screen) {
        window_.reset(applicationWindow(view, context.screen));
    } else if (entry.options.window == WindowKind::tool && context.screen) {
        window_.reset(toolWindow(view, context.screen));
    } else {
        window_ = std::make_unique<QWidget>();
        window_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window_.get());
        const int margin = entry.options.margin;
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(view, 0, Qt::AlignCenter);
        window_->adjustSize();
        if (context.screen) {
            window_->setScreen(context.screen);
            window_->move(context.screen->availableGeometry().topLeft());
        }
    }
    window_->show();
    QApplication::processEvents();
    // A sheet comes up a few turns after its window: the timeline moves once it is there, so that
    // what it animates as it appears has run in the picture as it runs on screen.
    if (sheetKey()) {
        QElapsedTimer waited;
        waited.start();
        while (!pictured() && waited.elapsed() < 5'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (context.smallest) {
        if (QWidget* shown = pictured()) {
            shown->resize(shown->minimumSize());
            QApplication::processEvents();
        }
    }
    if (entry.options.shown) {
        entry.options.shown();
        QApplication::processEvents();
    }
    context.timeline->advance(entry.options.at);
    QApplication::processEvents();
    active_ = QApplication::activeWindow();
}

Staged::~Staged() = default;

const char* Staged::sheetKey() const {
    if (entry_.options.sheet) return entry_.options.sheet;
    return onScreen_ && entry_.options.window == WindowKind::tool ? kToolSheetKey : nullptr;
}

QWidget* Staged::pictured() const {
    const char* key = sheetKey();
    if (!key) return window_.get();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String(key) &&
            belongsTo(dialog, window_.get()))
            return dialog;
    }
    return nullptr;
}

void Staged::activate() {
    if (active_ && QApplication::activeWindow() != active_) {
        active_->activateWindow();
        QApplication::processEvents();
    }
}

void Staged::showToolTip() {
    if (entry_.options.toolTipAt) askForToolTip(*window_, *entry_.options.toolTipAt);
}

QImage Staged::grab() {
    activate();
    if (const char* key = sheetKey()) {
        if (QWidget* dialog = pictured()) return dialog->grab().toImage();
        std::fprintf(stderr, "view-gallery: %s presented no sheet %s\n", qPrintable(entry_.name), key);
        return {};
    }
    showToolTip();
    QImage image = window_->grab().toImage();
    drawFloatingWindows(image, *window_);
    return image;
}

QImage render(const Entry& entry, const Context& context) {
    if (!entry.widget) return renderPainting(entry, context);
    Staged staged(entry, context);
    return staged.grab();
}

}  // namespace Gallery
