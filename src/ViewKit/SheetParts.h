#pragma once
// The small widgets the sidebar groups and the inspector sheets are built from: a line of text
// that shortens itself, a wrapping paragraph, a tinted symbol, a row that reports the pointer,
// push buttons and the sheet frame. Every text is shown literally (names and paths may hold
// anything); colours are Theme colours resolved while painting, so they follow the appearance.
// GUI thread only.

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/Theme.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewFonts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <map>
#include <source_location>
#include <string>
#include <string_view>

class AnimationDriver;
class PointerHover;
class QBoxLayout;
class ViewTimeline;

namespace SheetParts {

// A name or path from its bytes, ready to place into a text.
QString name(std::string_view bytes);
// A fixed text of the application.
inline QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace SheetParts

// One line of plain text in a font and a Theme colour, shortened with "…" (in the middle or at
// the end) when the width it gets is too small. Its ideal width is the whole text; `keepsWidth`
// makes that also its minimum (a size that must never be cut). Assistive technology reads the
// whole text as static text and is told of each change of it (a total, a progress line); a line
// that must be heard wherever the focus is (a result, a selection total) is also announced.
class TextLine : public QWidget, public AccessibleTextSource {
    Q_OBJECT
public:
    // How a change of the text is spoken when the line does not have the focus.
    enum class Announced {
        never,
        everyChange,  // a result, a total
        asProgress,   // a step of long work: now and then (ScreenReader::sayProgress)
    };

    // `where`: the line's place in the code, which the layout check names (ViewFonts::elided).
    TextLine(const QString& text, const FontStyle& style, const ThemeColor& colour,
             Qt::TextElideMode elide = Qt::ElideMiddle, QWidget* parent = nullptr,
             const std::source_location& where = std::source_location::current());

    void setText(const QString& text);
    // What assistive technology reads in place of the text while it is not empty (a hint for the
    // pointer read as what the keyboard does).
    void setSpokenText(const QString& spoken);
    void setAnnounced(Announced announced) { announced_ = announced; }
    void setColour(const ThemeColor& colour);
    void setKeepsWidth(bool keeps);
    QString text() const { return text_; }
    // The text as painted now (shortened or whole).
    QString shownText() const;
    QString accessibleText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ThemeColor colour_;
    Qt::TextElideMode elide_;
    std::source_location where_;
    bool keepsWidth_ = false;
    Announced announced_ = Announced::never;
    QString spokenText_;
};

// Plain text that wraps onto at most `maxLines` lines; a longer text keeps its start and its end
// with "…" in the middle.
class WrappedLines : public QWidget, public AccessibleTextSource {
    Q_OBJECT
public:
    WrappedLines(const QString& text, const FontStyle& style, const ThemeColor& colour, int maxLines,
                 QWidget* parent = nullptr);
    QString text() const { return text_; }
    // Read whole, as static text.
    QString accessibleText() const override;
    // The text as drawn at `width`: whole, or shortened in the middle.
    QString fittedText(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineCount(const QString& text, double width) const;

    QString text_;
    ThemeColor colour_;
    int maxLines_;
};

// A paragraph of plain text that wraps onto as many lines as it needs.
class Paragraph : public QLabel {
    Q_OBJECT
public:
    Paragraph(const QString& text, const FontStyle& style, const ThemeColor& colour, QWidget* parent = nullptr);
    void setParagraphText(const QString& text);

private:
    ThemeColor colour_;
};

// A symbol beside a note in one colour and size (a window's closing note, a banner): the note
// wraps onto as many lines as its width asks, or, compact (a short window), stays on one line
// shortened with "…", its whole text the line's tool tip and what assistive technology reads.
class NoteLine : public QWidget {
    Q_OBJECT
public:
    NoteLine(const QString& symbol, const QString& text, const FontStyle& style, const ThemeColor& symbolColour,
             const ThemeColor& textColour, int spacing, QWidget* parent = nullptr,
             const std::source_location& where = std::source_location::current());
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

private:
    Paragraph* paragraph_;
    TextLine* line_;
    bool compact_ = false;
};

// A symbol of the catalog, tinted, centred in a square box.
class SymbolIcon : public QWidget {
    Q_OBJECT
public:
    SymbolIcon(const QString& name, double points, const ThemeColor& colour, int weight = QFont::Normal,
               double box = 0, QWidget* parent = nullptr);
    void setSymbol(const QString& name);
    void setColour(const ThemeColor& colour);
    QString symbol() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Where the symbol is drawn, moved from its box's centre, and turned about it (degrees,
    // clockwise).
    QPointF offset_;
    double rotation_ = 0;

private:
    QString name_;
    double points_;
    ThemeColor colour_;
    int weight_;
};

// A row that reports the pointer entering and leaving it and clicks on its free area, and
// paints a rounded background whose colour and opacity its owner sets. It is a button: a stop of
// the Tab chain that Space or Return clicks, with the focus ring while the focus came from the
// keyboard, and a push button named by its accessible name to assistive technology. Unlike a
// push button it takes the width its layout gives it, down to its content's minimum. Its hover is
// where the pointer is: read again after a menu or a sheet closed, and when its owner asks
// (`recheckHover`, after the rows moved or show other records).
class HoverRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverRow(QWidget* parent = nullptr);
    // Reads the pointer's place again once the layouts waiting have run; `entered` or `left`
    // follows when the row is found to have gained or lost the pointer.
    void recheckHover();
    // Lets tint changes animate, with the environment's clock and reduce-motion setting.
    void setEnvironment(const ViewEnvironment& environment);
    // A new tint moves there with `animation` (at once without an environment or under reduce motion).
    void setBackground(const ThemeColor& colour, double opacity, double radius = 7,
                       const Animation& animation = Animation::none());
    double tintOpacity() const;
    void setSeparator(bool shown) { separator_ = shown; }
    bool isHovered() const { return hovered_; }

signals:
    void entered();
    void left();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void setHovered(bool hovered);

    ThemeColor background_ = Theme::accentSoft();
    AnimatedValue opacity_;
    ViewTimeline* timeline_ = nullptr;
    bool reduceMotion_ = false;
    AnimationDriver* driver_ = nullptr;
    double radius_ = 7;
    bool separator_ = true;
    bool hovered_ = false;
    PointerHover* pointerHover_ = nullptr;
};

// The frame of a sheet: a fixed size on Theme.surface (or another fill). Content goes into
// `layout()`.
class SheetFrame : public QWidget {
    Q_OBJECT
public:
    SheetFrame(QSize size, int padding, int spacing, QWidget* parent = nullptr);
    QBoxLayout* content() const { return content_; }
    void setFill(const ThemeColor& fill);

signals:
    // The sheet asks its presenter to close it.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* content_;
    ThemeColor fill_ = Theme::surface();
};

// A rounded panel in a Theme colour with an optional inside border.
class Panel : public QWidget {
    Q_OBJECT
public:
    Panel(const ThemeColor& fill, double fillOpacity, double radius, QWidget* parent = nullptr);
    void setBorder(const ThemeColor& colour, double opacity);
    // The panel is the box of `field` (a text editor inside it): it draws the focus ring just
    // inside its edge whenever the field shows it (FocusRing::shows), and none while it does not.
    void setRingFor(QWidget* field);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeColor fill_;
    double fillOpacity_;
    double radius_;
    ThemeColor border_ = Theme::border();
    double borderOpacity_ = 0;
    QPointer<QWidget> ringFor_;
};

// The one-time entrance of a painted part when its sheet is first shown: a progress from 0 to 1
// with the given animation (none under reduce motion). The widget reads `progress()` while
// painting; frames run only while it moves and the widget is on screen.
class Entrance : public QObject {
    Q_OBJECT
public:
    Entrance(QWidget* widget, const Animation& animation, const ViewEnvironment& environment);
    // From 0 to 1 (a spring may overshoot a little); 1 at once under reduce motion.
    double progress() const;
    // An icon's entrance: it grows about its centre from 0.84 and fades in from 0.5. Applies
    // that to `painter` for a widget of `size` and returns the progress.
    double growIn(QPainter& painter, const QSizeF& size) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Animation animation_;
    ViewTimeline& timeline_;
    AnimatedValue value_;
    AnimationDriver* driver_;
    bool started_ = false;
};

// Named numbers a widget paints with, each moving to a new target with the animation given at
// the change (at once under reduce motion). The first target a name gets is where it starts.
// Frames run only while one of them moves and the widget is on screen.
class MotionValues : public QObject {
    Q_OBJECT
public:
    MotionValues(QWidget* widget, const ViewEnvironment& environment);
    void set(const std::string& key, double target, const Animation& animation);
    // The same, but a name never set starts at `start` and moves from there.
    void set(const std::string& key, double target, const Animation& animation, double start);
    // Forgets every name (they start afresh with their next target).
    void clear();
    // Runs on every frame while a value moves, once more when they have all arrived, and after
    // every `set`: for what painting alone cannot show, such as a height.
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
    // The value now; `fallback` for a name never set.
    double value(const std::string& key, double fallback = 0) const;
    bool isAnimating() const;
    bool reduceMotion() const { return reduceMotion_; }

private:
    ViewTimeline& timeline_;
    bool reduceMotion_;
    std::map<std::string, AnimatedValue> values_;
    std::function<void()> frameHook_;
    AnimationDriver* driver_;
};

// A short text on a capsule: a tag, a pill of a category or of a share.
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(const QString& text, const FontStyle& style, const ThemeColor& ink, const ThemeColor& fill, double fillOpacity,
         int horizontalPadding, int verticalPadding, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setColours(const ThemeColor& ink, const ThemeColor& fill);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ThemeColor ink_;
    ThemeColor fill_;
    double fillOpacity_;
    int horizontalPadding_;
    int verticalPadding_;
};

namespace SheetParts {

// A push button with a fixed title (shown literally).
QPushButton* button(const QString& title, QWidget* parent = nullptr);
// Lays `widgets` out in a row; a null entry is a flexible spacer.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent = nullptr);
// A scroll area without frame whose content is `content`, on a transparent background. The
// keyboard reaches what is scrolled through the content's own controls (the area follows the
// focus); only content without any, taller than the area, makes the area itself a stop of the
// Tab chain, named `name` and showing the focus ring, so the arrow keys scroll it.
QScrollArea* scrolling(QWidget* content, bool horizontal = false, const QString& name = {});

}  // namespace SheetParts
