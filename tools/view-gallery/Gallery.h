#pragma once
// The view gallery's registry: every view that is reviewed as a picture registers here with
// fixture data, in one line per picture, from a .cpp file of tools/view-gallery:
//
//     GALLERY_WIDGET("pimmo-mascot", [](const Gallery::Context&) { return new PimmoMascot(64); });
//     GALLERY_SHEET("cleanup-result-sheet", [](const Gallery::Context& c) { return new CleanupResultView(…); });
//     GALLERY_PAINTING("symbols", QSize(900, 700), [](QPainter& p, const Gallery::Context& c) { ... });
//
// A widget is shown on the offscreen platform in a window of the theme's background (with a
// margin around it), then grabbed. A sheet is presented the way the application presents it, by
// a SheetHost over a window, and the host's dialog is grabbed: what Qt's dialog changes (which
// button is the default) shows in the picture. A painting is drawn into an image of its size on
// the same background. The context tells the appearance, reduce motion and the scale, and
// carries a manual timeline that views use to show a fixed moment of an animation: the gallery
// advances it by the entry's `at` seconds after showing the widget and before grabbing it.

#include "Platform/FileManagerHandOff.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewTimeline.h"

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPainter;
class QScreen;
class QWidget;

namespace Gallery {

struct Context {
    Appearance appearance = Appearance::light;
    bool reduceMotion = false;
    double scale = 1;
    ManualTimeline* timeline = nullptr;
    // The screen a widget's window is put on, where a window has the size the application gives
    // it there (a sheet by its host, a window content by the main window); none: the window
    // takes the size of its view, on the first screen.
    QScreen* screen = nullptr;
    // The window (the sheet, for a sheet) is made as small as it lets itself be once it is up.
    bool smallest = false;
};

enum class WindowKind {
    // A view in a window of its size.
    view,
    // The content of the application's window: the main window's, or the first-run guide.
    application,
    // A tool window: the application presents it as the tool sheet of its main window.
    tool,
};

// A window's main action: a button, or an item a widget paints (`area`, in its coordinates).
struct MainAction {
    QWidget* widget = nullptr;
    QRect area;
    MainAction(QWidget* button = nullptr) : widget(button) {}
    MainAction(QWidget* painter, QRect item) : widget(painter), area(item) {}
};

struct Options {
    double at = 0;  // seconds of the manual timeline to run after showing
    int margin = 16;
    // Where the pointer rests for a tool tip, in the picture's coordinates: the view under it is
    // asked for its tool tip, and the tip the application shows is drawn into the picture.
    std::optional<QPoint> toolTipAt = std::nullopt;
    // The widget presents a sheet of this key through its own SheetHost (a window with sheets of
    // its own): the picture is of that sheet's dialog rather than of the widget.
    const char* sheet = nullptr;
    // Runs once the widget (and its sheet) is on screen, before the timeline moves: what the user
    // does with the keyboard there (`keyboardFocus`, `pressKey`).
    std::function<void()> shown = nullptr;
    // The picture is of a moment in the middle of a motion (a slice half lifted, a sweep half
    // done): what fades in or out there is not at rest, and is not held to the contrast of text.
    bool inMotion = false;
    // What window the widget is. Staged on a screen (Context::screen), where a window has the
    // size the application gives it there, it is shown as the application shows that window.
    WindowKind window = WindowKind::view;
    // The window's main action, once it is on screen, where it is not its default button or one
    // drawn prominent (a button that paints its own fill).
    std::function<MainAction()> mainButton = nullptr;
    // The window's main list, once it is on screen, where it is not the window's largest painted
    // list (the main window's map beside its sidebar's list).
    std::function<QWidget*()> mainList = nullptr;
};

using WidgetFactory = std::function<QWidget*(const Context&)>;
using PaintFunction = std::function<void(QPainter&, const Context&)>;

struct Entry {
    QString name;
    QSize size;  // paintings only: logical pixels
    WidgetFactory widget;
    PaintFunction paint;
    Options options;
};

// The surroundings of a pictured view: the context's timeline, a clipboard that takes any text
// and the recording file manager below.
ViewEnvironment environment(const Context& context);
// A file manager that records what it is asked to show and shows nothing.
RecordingFileManager& fileManager();

// A small window whose sheet host puts `content` up under `key` as soon as the window is on
// screen, as a window presents its own sheets (of `size` when given); picture it with
// `sheet(key)`.
QWidget* presenting(const char* key, QWidget* content, std::optional<QSize> size = std::nullopt);
// Options that picture the sheet `key` rather than the widget.
Options sheet(const char* key);

// Marks `widget` as showing what moves with time by itself (figures read from the real disk, a
// busy indicator): pictures taken at different times may differ there.
void markMovesWithTime(QWidget* widget);
bool movesWithTime(const QWidget* widget);

// The first visible widget of type `T` in any window on screen; null for none.
template <typename T>
T* findShown() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* own = qobject_cast<T*>(top)) return own;
        for (T* found : top->findChildren<T*>())
            if (found->isVisible()) return found;
    }
    return nullptr;
}
// `options` whose picture is taken after the keyboard went to what `target` finds once the view
// is on screen (as Tab takes it there, in a window that then shows focus rings) and pressed `keys`.
Options keyboard(Options options, std::function<QWidget*()> target, std::vector<int> keys = {});

// Whether the entry is a window the application sizes (a sheet, a tool window, the application's
// window): placed on a screen (Context::screen), it takes the size the application gives it there.
bool isWindowScene(const Entry& entry);

bool addWidget(const char* name, WidgetFactory factory, Options options = {});
// A sheet's content, pictured inside the dialog a sheet host presents it in (`presenting`).
bool addSheet(const char* name, WidgetFactory factory, Options options = {});
bool addPainting(const char* name, QSize size, PaintFunction paint, Options options = {});
// In registration order sorted by name.
std::vector<Entry> entries();

// A registered widget on screen as its picture shows it: built with the context's appearance in
// force, shown in its window (presenting its sheet, if it has one), its `shown` step run and its
// timeline moved on. Destroying it closes the window.
class Staged {
public:
    Staged(const Entry& entry, const Context& context);
    ~Staged();
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;

    // The picture as it stands now: the sheet's dialog for a sheet, else the window with the
    // windows floating over it. Null when the sheet never came up. The window that was active
    // when the view was staged is made active again first (focus rings show in it alone).
    QImage grab();
    // Makes the window that was active when the view was staged active again, as grab() does.
    void activate();
    // Asks the view under the entry's tool tip point for its tip, as a resting pointer does; the
    // tip's window is up until it is asked to go. None for an entry without one.
    void showToolTip();
    // What the picture shows: the sheet's dialog for a sheet, else the window; null when the
    // sheet never came up.
    QWidget* pictured() const;

private:
    // The key of the sheet pictured; none for a window.
    const char* sheetKey() const;

    const Entry& entry_;
    bool onScreen_;
    std::unique_ptr<QWidget> window_;
    QPointer<QWidget> active_;
};

// The entry's picture: a widget staged and grabbed, or a painting drawn.
QImage render(const Entry& entry, const Context& context);

}  // namespace Gallery

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
#define GALLERY_WIDGET(...)                                                     \
    [[maybe_unused]] static const bool GALLERY_CONCAT(galleryEntry, __LINE__) = \
        Gallery::addWidget(__VA_ARGS__)
#define GALLERY_SHEET(...)                                                      \
    [[maybe_unused]] static const bool GALLERY_CONCAT(galleryEntry, __LINE__) = \
        Gallery::addSheet(__VA_ARGS__)
#define GALLERY_PAINTING(...)                                                   \
    [[maybe_unused]] static const bool GALLERY_CONCAT(galleryEntry, __LINE__) = \
        Gallery::addPainting(__VA_ARGS__)
