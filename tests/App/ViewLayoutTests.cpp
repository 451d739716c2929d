// Every window, sheet, tool window and view the gallery pictures shows all it holds, laid out
// as it is pictured, in the light and the dark appearance (and, run again under
// QT_SCALE_FACTOR=1.5, at that device pixel ratio). A scene fails, naming the widget by its path
// from the window and the overflow in logical pixels, when:
// - a visible widget reaches past its parent along an axis no scroll bar of the parent scrolls;
// - a scroll area's content is wider than its viewport while its horizontal scroll bar is off;
// - a text is drawn wider than the box it is given (the widget, or the clip its painter set, as a
//   text drawn into a rectangle too narrow for it is clipped), which a text shortened with "…"
//   never is; a wrapping label needs more lines than its height holds;
// - a focus ring is drawn on a widget that does not hold the focus, or in a scene the keyboard
//   never reached.
// What each text was given and needed is read from the painting itself: every window is painted
// once more into a device of the test's own whose engine records each text it is asked to draw.
//
// The views are split into shards, each a test of its own, so that they run side by side.

#include <gtest/gtest.h>

#include "Gallery.h"
#include "Support/FakePortal.h"
#include "Support/TempDir.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tavrik::test::TempDir;

constexpr int kShards = 4;
// Text advances and clips are fractional at a ratio of 1.5: a text that fits may reach this
// far past its box.
constexpr double kTolerance = 1;

TempDir& home() {
    static TempDir folder;
    return folder;
}

// The desktop's settings, data and state in a folder of the test's own.
void isolate() {
    const TempDir& folder = home();
    for (const auto& [variable, name] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},
                                         {"XDG_CACHE_HOME", "cache"}})
        qputenv(variable, QByteArray::fromStdString(folder.mkdirs(name)));
}

// Runs the event loop until what was queued so far, and what that queued in turn, has run.
void settle() {
    for (int turn = 0; turn < 3; ++turn) {
        bool ran = false;
        QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 10'000));
    }
}

bool switchTo(PrivateBus& bus, Appearance appearance) {
    if (Theme::appearance() == appearance) return true;
    bus.change(appearance == Appearance::dark ? 1 : 2);
    if (!QTest::qWaitFor([appearance] { return Theme::appearance() == appearance; }, 20'000)) return false;
    settle();
    return true;
}

// A widget as a path from its window: each widget's class, and its object name when it has one.
std::string pathOf(const QWidget* widget) {
    std::string path;
    for (const QWidget* step = widget; step; step = step->isWindow() ? nullptr : step->parentWidget()) {
        std::string part = step->metaObject()->className();
        if (!step->objectName().isEmpty()) part += "#" + step->objectName().toStdString();
        path = path.empty() ? part : part + " > " + path;
    }
    return path;
}

std::string pixels(double amount) {
    std::ostringstream out;
    out << std::lround(std::ceil(amount - 0.01)) << " px";
    return out.str();
}

std::string quoted(const QString& text) {
    const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
    return "\"" + shown.toStdString() + "\"";
}

// A text the engine was asked to draw into a widget (or a painting): its words, where they lie
// and the clip its painter had, if any, in the widget's logical pixels.
struct PaintedText {
    QPointer<QWidget> widget;
    QString text;
    QRectF drawn;
    std::optional<QRectF> clip;
};

// Paints nothing; records the texts and the focus rings of what is painted through it.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    // The widget whose paint event runs (none for a painting), and the area it paints.
    QPointer<QWidget> painting;
    QRectF area;
    double ratio = 1;
    std::vector<PaintedText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QPainter* painter = this->painter();
        // The painter's transform leads to the device's pixels of the widget painted.
        const QTransform toLogical = painter->combinedTransform() * QTransform::fromScale(1 / ratio, 1 / ratio);
        const QRectF drawn =
            toLogical.mapRect(QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        std::optional<QRectF> clip;
        if (painter->hasClipping()) clip = toLogical.mapRect(painter->clipBoundingRect());
        texts.push_back({painting, item.text(), drawn, clip});
    }
};

class RecordingDevice final : public QPaintDevice {
public:
    RecordingDevice(QSizeF logical, double ratio) : size_((logical * ratio).toSize()), ratio_(ratio) {
        engine_.ratio = ratio;
        engine_.area = QRectF(QPointF(0, 0), logical);
    }
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return static_cast<int>(ratio_);
            case PdmDevicePixelRatioScaled: return static_cast<int>(ratio_ * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    double ratio_;
    mutable RecordingEngine engine_;
};

// Tells the engine whose paint event runs, and which widgets paint a focus ring.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(RecordingEngine& engine) : engine_(engine) {
        qApp->installEventFilter(this);
        FocusRing::observe([this] {
            if (engine_.painting) rings.emplace_back(engine_.painting);
        });
    }
    ~PaintWatch() override { FocusRing::observe(nullptr); }

    std::vector<QPointer<QWidget>> rings;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            engine_.painting = static_cast<QWidget*>(watched);
        return false;
    }

private:
    RecordingEngine& engine_;
};

// Whether the keyboard reached the scene while it was staged: a key, or the focus given as Tab
// or a shortcut gives it.
class KeyboardWatch final : public QObject {
public:
    KeyboardWatch() { qApp->installEventFilter(this); }
    bool used = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) used = true;
        // A dialog coming up tells its focus widget "Tab" before that has the focus: no move.
        if (event->type() == QEvent::FocusIn && watched == QApplication::focusWidget()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                used = true;
        }
        return false;
    }
};

using Findings = std::vector<std::string>;

// The scroll area whose viewport `widget` is; null for any other widget.
const QAbstractScrollArea* scrollingThrough(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

void checkGeometry(QWidget* window, Findings& findings) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        const QWidget* parent = widget->parentWidget();
        const QAbstractScrollArea* scroller = scrollingThrough(parent);
        const QRect inside = widget->geometry();
        if (!scroller || scroller->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            const int past = std::max(-inside.left(), inside.left() + inside.width() - parent->width());
            if (past > 0)
                findings.push_back(pathOf(widget) + ": reaches " + pixels(past) + " past its parent's " +
                                   (inside.left() < 0 ? "left" : "right") + " edge, where nothing scrolls");
        }
        if (!scroller || scroller->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            const int past = std::max(-inside.top(), inside.top() + inside.height() - parent->height());
            if (past > 0)
                findings.push_back(pathOf(widget) + ": reaches " + pixels(past) + " past its parent's " +
                                   (inside.top() < 0 ? "top" : "bottom") + " edge, where nothing scrolls");
        }
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
            area && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            area->horizontalScrollBar()->maximum() > 0)
            findings.push_back(pathOf(widget) + ": its content is " + pixels(area->horizontalScrollBar()->maximum()) +
                               " wider than its viewport, and its horizontal scroll bar is off");
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && label->wordWrap() && !label->text().isEmpty()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                findings.push_back(pathOf(widget) + ": " + quoted(label->text()) + " wraps to " + pixels(needed) +
                                   " of height, and has " + pixels(label->height()));
        }
    }
}

// The box a text was given: the widget (the painting), or the clip its painter had inside it. A
// scroll area's viewport that scrolls sideways gives its texts any width.
QRectF boxOf(const PaintedText& painted, const QRectF& area) {
    const QWidget* widget = painted.widget;
    QRectF box = widget ? QRectF(QPointF(0, 0), widget->size()) : area;
    const QAbstractScrollArea* scroller = widget ? scrollingThrough(widget) : nullptr;
    const bool sideways = scroller && scroller->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    if (sideways) {
        box.setLeft(-QWIDGETSIZE_MAX);
        box.setRight(QWIDGETSIZE_MAX);
    }
    if (painted.clip) {
        const bool wholeWidget = painted.clip->left() <= 0.5 && painted.clip->right() >= widget->width() - 0.5;
        if (!(sideways && wholeWidget)) box &= *painted.clip;
    }
    return box;
}

void checkTexts(const std::vector<PaintedText>& texts, const QRectF& area, Findings& findings) {
    for (const PaintedText& painted : texts) {
        if (painted.text.trimmed().isEmpty() || (painted.widget.isNull() && !area.isValid())) continue;
        const QRectF box = boxOf(painted, area);
        const double past = std::max(box.left() - painted.drawn.left(), 0.0) +
                            std::max(painted.drawn.right() - box.right(), 0.0);
        if (past <= kTolerance) continue;
        const std::string where = painted.widget ? pathOf(painted.widget) : std::string("the painting");
        findings.push_back(where + ": " + quoted(painted.text) + " is drawn " + pixels(painted.drawn.width()) +
                           " wide into a box of " + pixels(std::max(box.width(), 0.0)) + ", cut by " +
                           pixels(past) + " and not shortened");
    }
}

void checkRings(const std::vector<QPointer<QWidget>>& rings, bool keyboardUsed, Findings& findings) {
    const QWidget* focus = QApplication::focusWidget();
    for (const QPointer<QWidget>& ringed : rings) {
        if (!ringed) continue;
        if (!keyboardUsed) {
            findings.push_back(pathOf(ringed) + ": shows a focus ring, but the keyboard never reached the scene");
        } else if (ringed != focus && !ringed->isAncestorOf(focus)) {
            findings.push_back(pathOf(ringed) + ": shows a focus ring without the focus, which is on " +
                               (focus ? pathOf(focus) : std::string("nothing")));
        }
    }
}

// Paints `window` once more through the recording engine and checks what it drew.
void checkPainting(QWidget* window, bool keyboardUsed, Findings& findings) {
    RecordingDevice device(window->size(), window->devicePixelRatioF());
    PaintWatch watch(device.engine());
    {
        QPainter painter(&device);
        window->render(&painter);
    }
    checkTexts(device.engine().texts, {}, findings);
    checkRings(watch.rings, keyboardUsed, findings);
}

Findings checkWindow(QWidget* window, bool keyboardUsed) {
    Findings findings;
    checkGeometry(window, findings);
    checkPainting(window, keyboardUsed, findings);
    return findings;
}

std::string scale() {
    std::ostringstream out;
    out << qApp->devicePixelRatio() << "x";
    return out.str();
}

void report(const Gallery::Entry& entry, Appearance appearance, Findings findings) {
    if (findings.empty()) return;
    std::sort(findings.begin(), findings.end());
    findings.erase(std::unique(findings.begin(), findings.end()), findings.end());
    std::string text = entry.name.toStdString() + " (" + (appearance == Appearance::dark ? "dark" : "light") +
                       ", " + scale() + "):";
    for (const std::string& finding : findings) text += "\n  " + finding;
    ADD_FAILURE() << text;
}

void checkWidgetScene(const Gallery::Entry& entry, Appearance appearance) {
    ManualTimeline timeline;
    const Gallery::Context context{appearance, MotionPreferences::shared().reduceMotion(), 1, &timeline};
    KeyboardWatch keyboard;
    Gallery::Staged staged(entry, context);
    settle();
    staged.activate();
    ASSERT_TRUE(staged.pictured()) << entry.name.toStdString() << ": nothing to picture";
    Findings findings;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const Findings found = checkWindow(window, keyboard.used);
        findings.insert(findings.end(), found.begin(), found.end());
    }
    report(entry, appearance, findings);
}

void checkPaintingScene(const Gallery::Entry& entry, Appearance appearance) {
    ManualTimeline timeline;
    const Gallery::Context context{appearance, MotionPreferences::shared().reduceMotion(), qApp->devicePixelRatio(),
                                   &timeline};
    RecordingDevice device(entry.size, context.scale);
    timeline.advance(entry.options.at);
    {
        QPainter painter(&device);
        entry.paint(painter, context);
    }
    Findings findings;
    checkTexts(device.engine().texts, device.engine().area, findings);
    report(entry, appearance, findings);
}

class ViewLayout : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ViewLayout, EveryViewShowsAllItHolds) {
    isolate();
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon is missing (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(bus.startPortal(2));
    ApplicationLook::start({.bus = bus.client()});
    // No pointer over any scene: nothing is hovered.
    QApplication::setCursorFlashTime(0);
    QCursor::setPos(-10'000, -10'000);

    const std::vector<Gallery::Entry> all = Gallery::entries();
    ASSERT_GT(all.size(), 100u);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ASSERT_TRUE(switchTo(bus, appearance));
        for (size_t index = static_cast<size_t>(GetParam()); index < all.size(); index += kShards) {
            const Gallery::Entry& entry = all[index];
            SCOPED_TRACE(entry.name.toStdString());
            if (entry.widget)
                checkWidgetScene(entry, appearance);
            else
                checkPaintingScene(entry, appearance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ViewLayout, ::testing::Range(0, kShards));

namespace {

// A widget that draws the focus ring whether or not it has the focus.
class AlwaysRinged final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 4);
    }
};

}  // namespace

// The check on small windows of one fault each finds it and names it, and passes a window whose
// text is shortened with "…" to the room it has.
TEST(ViewLayoutCheck, FindsEachKindOfFaultAndPassesAShortenedText) {
    const QString longText = QStringLiteral("A text far wider than the room it gets");
    struct Case {
        const char* name;
        std::function<void(QWidget&)> build;
        const char* found;  // what the finding says; none: nothing is found
    };
    const std::vector<Case> cases = {
        {"a child past its parent's edge",
         [](QWidget& window) { (new QWidget(&window))->setGeometry(80, 10, 40, 20); }, "reaches 20 px past"},
        {"a scroll area's content wider than its view",
         [](QWidget& window) {
             auto* area = new QScrollArea(&window);
             area->setGeometry(0, 0, 100, 60);
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             area->setWidgetResizable(true);
             auto* content = new QWidget;
             content->setMinimumSize(180, 20);
             area->setWidget(content);
         },
         "wider than its viewport"},
        {"a text wider than its label",
         [&longText](QWidget& window) { (new QLabel(longText, &window))->setGeometry(0, 0, 60, 20); },
         "not shortened"},
        {"a wrapped text taller than its label",
         [&longText](QWidget& window) {
             auto* label = new QLabel(longText, &window);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 90, 16);
         },
         "wraps to"},
        {"a ring the keyboard did not put there",
         [](QWidget& window) { (new AlwaysRinged)->setParent(&window); }, "the keyboard never reached"},
        {"a text shortened to its label",
         [&longText](QWidget& window) {
             auto* label = new QLabel(&window);
             label->setGeometry(0, 0, 60, 20);
             label->setText(label->fontMetrics().elidedText(longText, Qt::ElideMiddle, label->contentsRect().width()));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setFixedSize(100, 60);
        c.build(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const Findings findings = checkWindow(&window, false);
        if (!c.found) {
            EXPECT_TRUE(findings.empty()) << findings.front();
            continue;
        }
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                                [&c](const std::string& finding) { return finding.find(c.found) != std::string::npos; }))
            << (findings.empty() ? std::string("nothing found") : findings.front());
    }
}

// The portal's process, run by PrivateBus only.
TEST(DISABLED_FakePortalProcess, Serves) {
    FakePortal::serve();
}
