#include "Gallery.h"

#include "Platform/Clipboard.h"
#include "ViewKit/SheetHost.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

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

}  // namespace

ViewEnvironment environment(const Context& context) {
    static GalleryClipboard clipboard;
    return {nullptr, context.timeline, nullptr, &clipboard, &fileManager()};
}

RecordingFileManager& fileManager() {
    static RecordingFileManager manager;
    return manager;
}

QWidget* presenting(const char* key, QWidget* content, std::optional<QSize> size) {
    auto* host = new QWidget;
    host->setFixedSize(120, 80);
    auto* sheets = new SheetHost(host);
    // Shown once the host is on screen, as a sheet of it.
    QMetaObject::invokeMethod(
        host, [sheets, key, content, size] { sheets->present(QString::fromLatin1(key), content, nullptr, size); },
        Qt::QueuedConnection);
    return host;
}

Options keyboard(Options options, std::function<QWidget*()> target, std::vector<int> keys) {
    options.shown = [target = std::move(target), keys = std::move(keys)] {
        QWidget* widget = target();
        if (!widget) return;
        widget->window()->activateWindow();
        widget->setFocus(Qt::TabFocusReason);
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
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

}  // namespace Gallery
