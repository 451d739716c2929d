#pragma once
// The pieces of the first-run guide's content column: its texts, the header with the step
// counter and the step bar, the highlight rows of the first two pages and the footer. Each is
// drawn from the values it is given (the guide's state as the rules read it) and reports what
// the user asks for as a signal; none holds guide state. Texts are plain and drawn in Theme
// colours resolved while painting, so they follow the appearance. GUI thread only.

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "Onboarding/OnboardingRules.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/Theme.h"

class QLabel;
class QPainter;

// Plain text in one font and colour: one line, or wrapped onto as many lines as the width needs
// (never cut), with extra room between lines and letter tracking as the font carries it.
class OnboardingText : public QWidget, public AccessibleTextSource {
    Q_OBJECT
public:
    OnboardingText(const QString& text, const QFont& font, const ThemeColor& colour, bool wraps,
                   QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColour(const ThemeColor& colour, double opacity = 1);
    // Points added between wrapped lines.
    void setLineSpacing(double points);

    // Read as static text, whole.
    QString accessibleText() const override;

    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ThemeColor colour_;
    double opacity_ = 1;
    double lineSpacing_ = 0;
    bool wraps_;
};

// A push button of the guide: bordered, or prominent (filled with the accent, as the style draws a
// default button) without becoming the dialog's default button. Never a default button by focus,
// so Return stays with the guide's own default action inside a sheet. An optional symbol sits
// before the title in the title's colour. Focused, it takes Return itself (ButtonKeys).
class OnboardingButton : public QPushButton {
    Q_OBJECT
public:
    OnboardingButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    void setProminent(bool prominent);
    bool isProminent() const { return prominent_; }
    // An empty name: no symbol.
    void setSymbol(const QString& symbol);

protected:
    void initStyleOption(QStyleOptionButton* option) const override;

private:
    void applyIcon();
    QString symbol_;
    bool prominent_ = false;
};

// A hairline in the border colour at 0.8 across its width.
class OnboardingHairline : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingHairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol on a rounded square tile.
class OnboardingIconTile : public QWidget {
    Q_OBJECT
public:
    OnboardingIconTile(const QString& symbol, double points, double side, double radius, const ThemeColor& fill,
                       const ThemeColor& ink, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double points_;
    double radius_;
    ThemeColor fill_;
    ThemeColor ink_;
};

// A row of one indicator per page: the current page in the accent, pages before it in a paler
// accent, pages after it in the border colour. An enabled indicator is a button that asks for
// its page; its tool tip is the page's title. The bar is one stop of the Tab chain: Left and
// Right (Home, End) move the focus between the enabled indicators, passing over locked ones, and
// Space or Return presses the focused one, which shows the focus ring while the focus came from
// the keyboard; a click hides the ring.
class OnboardingStepBar : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    explicit OnboardingStepBar(QWidget* parent = nullptr);

    void setInputs(OnboardingPage page, OnboardingPage furthest, bool isWelcomeGuide);
    // The band an indicator answers clicks in.
    QRectF indicatorRect(OnboardingPage step) const;
    bool isIndicatorEnabled(OnboardingPage step) const;
    // The indicator the keyboard is on.
    OnboardingPage focusedStep() const { return focused_; }
    // Whether the focus ring is drawn: the bar holds the focus, and the keyboard brought or moved it.
    bool showsFocusRing() const { return FocusRing::shows(this); }

    QSize sizeHint() const override { return {240, 18}; }
    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;

signals:
    void stepChosen(OnboardingPage step);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<OnboardingPage> stepAt(const QPointF& point) const;
    void focusStep(OnboardingRules::StepKey key);
    void choose(OnboardingPage step);

    OnboardingPage page_ = OnboardingPage::welcome;
    OnboardingPage furthest_ = OnboardingPage::welcome;
    bool isWelcomeGuide_ = false;
    OnboardingPage focused_ = OnboardingPage::welcome;
};

// The round "xmark" button of the welcome guide.
class OnboardingCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnboardingCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The eyebrow, the step counter, the close button of the welcome guide and, under them, the step
// bar.
class OnboardingHeader : public QWidget {
    Q_OBJECT
public:
    OnboardingHeader(bool showsCloseButton, QWidget* parent = nullptr);

    void setInputs(OnboardingPage page, OnboardingPage furthest, bool isWelcomeGuide);

    OnboardingText* counter() const { return counter_; }
    OnboardingStepBar* stepBar() const { return stepBar_; }
    // Null in the first-run guide.
    OnboardingCloseButton* closeButton() const { return close_; }

signals:
    void closeRequested();
    void stepChosen(OnboardingPage step);

private:
    OnboardingText* counter_;
    OnboardingStepBar* stepBar_;
    OnboardingCloseButton* close_ = nullptr;
};

// The welcome and discover pages' highlights: an icon tile beside a title and a detail that
// wraps, one row per highlight, all painted by this one widget.
class OnboardingHighlightList : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    explicit OnboardingHighlightList(std::vector<OnboardingRules::Highlight> highlights, QWidget* parent = nullptr);

    const std::vector<OnboardingRules::Highlight>& highlights() const { return highlights_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    std::vector<AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The height of each row at `width`.
    std::vector<double> rowHeights(double width) const;

    std::vector<OnboardingRules::Highlight> highlights_;
    QFont titleFont_;
    QFont detailFont_;
};

// The hairline, the Back and forward buttons (or the read-only badge) and the status line.
// The forward button is the default button: drawn in the accent, and what Return presses while
// the guide shows it and no other control that takes Return holds the focus.
class OnboardingFooter : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingFooter(QWidget* parent = nullptr);

    void setInputs(const OnboardingRules::Footer& footer);

    OnboardingButton* backButton() const { return back_; }
    OnboardingButton* forwardButton() const { return forward_; }
    QWidget* badge() const { return badge_; }
    OnboardingText* statusLine() const { return status_; }

signals:
    void backRequested();
    void forwardRequested();

private:
    OnboardingButton* back_;
    OnboardingButton* forward_;
    QWidget* badge_;
    OnboardingText* status_;
};

namespace OnboardingTextLayout {

// `text` wrapped into lines of `width` (at word boundaries, inside a word only when it is longer
// than a line) with `spacing` added between lines: its height, and drawing it with its top-left
// corner at `at` in the painter's pen.
double height(const QString& text, const QFont& font, double width, double spacing = 0);
// The gaps between words on each line of `text` laid out so (a space within a line, not the one
// a line breaks at), relative to the text's top-left corner, each as high as its line.
std::vector<QRectF> wordGaps(const QString& text, const QFont& font, double width, double spacing = 0);
void draw(QPainter& painter, const QString& text, const QFont& font, const QPointF& at, double width,
          double spacing = 0);

}  // namespace OnboardingTextLayout

namespace OnboardingFonts {

// The guide's fonts with the letter tracking its texts ask for (points).
QFont font(double points, int weight, bool rounded, double tracking = 0, bool monospaced = false);

}  // namespace OnboardingFonts
