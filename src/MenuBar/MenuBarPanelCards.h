#pragma once
// The tray panel's cards, each one widget that lays out and paints its lines itself: the
// capacity card (a ring filled by the free share of the volume, the free and total figures and
// where they come from) and the state card below it (welcome, scanning, restoring, stopped,
// findings or ready), each in its own container: insets, spacing and rounded background. A card
// is as tall as its lines at the width it is given. Long texts are shortened as each line says
// (paths in the middle, titles at the end, the location notice after two lines); the scanned
// folder and the location notice show their whole text as a tool tip. The restoring card turns a small
// spinner, which takes frames only while it is on screen. Colours are resolved while painting,
// so the cards follow the appearance. GUI thread only.

#include "MenuBar/MenuBarPanelRules.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewFonts.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class AnimationDriver;
class ScanOrbitIndicator;

ThemeColor panelColour(PanelTint tint);

// A new free value counts up to its figure: the digits that change roll up out of the line
// while the new ones rise into it (at once under reduce motion).
class MenuBarCapacityCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCountSeconds = 0.35;

    explicit MenuBarCapacityCard(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~MenuBarCapacityCard() override;

    void setCard(const MenuBarPanelRules::CapacityCard& card);
    const MenuBarPanelRules::CapacityCard& card() const { return card_; }
    // Whether the free value is rolling to a new figure now.
    bool isCounting() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The focus ring comes and goes with the focus.
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    ViewEnvironment environment_;
    MenuBarPanelRules::CapacityCard card_;
    RollingText free_;
    AnimationDriver* driver_;
};

class MenuBarStateCard : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarStateCard(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~MenuBarStateCard() override;

    void setWelcome(const MenuBarPanelRules::TextCard& card);
    void setScanning(const MenuBarPanelRules::ScanningCard& card);
    void setRestoring(const MenuBarPanelRules::RestoringCard& card);
    void setStopped(const MenuBarPanelRules::StoppedCard& card);
    void setFindings(const MenuBarPanelRules::FindingsCard& card);
    void setReady(const MenuBarPanelRules::TextCard& card);

    StateCard kind() const { return kind_; }
    // Every text the card shows, top to bottom, whole (before shortening).
    QStringList texts() const;
    ScanOrbitIndicator* spinner() const { return spinner_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // One line of the card: a text, or a text with a symbol before it or a figure after it.
    struct Row {
        enum class Kind { text, header, symbolTitle, item, restoring };
        Kind kind = Kind::text;
        QString text;
        QString spoken;  // read instead of the text, where it is read otherwise
        FontStyle font;
        ThemeColor colour = Theme::secondary();
        int maxLines = 1;  // 0: as many as the text needs
        Qt::TextElideMode elide = Qt::ElideRight;
        bool showsToolTip = false;  // the whole text as a tool tip over the row
        QString trailing;  // header and item rows: the figure at the trailing edge
        FontStyle trailingFont;
        ThemeColor trailingColour = Theme::secondary();
        QString symbol;  // symbol-title and item rows
        ThemeColor symbolColour = Theme::accent();
        QString subtitle;  // restoring row: the second line
    };
    // The container around the rows.
    struct Style {
        double vertical = 0;
        double horizontal = 4;
        double spacing = 5;
        std::optional<ThemeColor> fill;
        double fillOpacity = 1;
        double radius = 0;
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    // The focus ring comes and goes with the focus.
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void present(StateCard kind, const Style& style, std::vector<Row> rows);
    // Paints the rows (with a painter) or only measures them; the height they take.
    double layOut(QPainter* painter, double width) const;
    void placeSpinner();

    ViewEnvironment environment_;
    StateCard kind_ = StateCard::ready;
    Style style_;
    std::vector<Row> rows_;
    ScanOrbitIndicator* spinner_;
};
