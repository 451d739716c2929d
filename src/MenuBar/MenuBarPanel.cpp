#include "MenuBar/MenuBarPanel.h"

#include "MenuBar/MenuBarMenus.h"
#include "MenuBar/MenuBarPanelCards.h"
#include "Platform/LocaleFormat.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QHideEvent>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kPadding = 16;
constexpr int kSectionSpacing = 13;
constexpr int kContentWidth = MenuBarPanelRules::kWidth - 2 * kPadding;
constexpr double kMascotSide = 42;

void setTextColour(QWidget* widget, const ThemeColor& colour) {
    ThemeBinding::setColor(widget, {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}, colour);
    ThemeBinding::setColor(widget, {QPalette::ButtonText}, colour.withOpacity(0.45), ThemeBinding::Groups::disabled);
}

QToolButton* footerButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFont(ViewFonts::font(10, QFont::Medium));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

// The scanned location's name as a plain button: its text alone, cut in the middle to fit.
class MenuBarPanel::LocationButton : public QAbstractButton {
public:
    explicit LocationButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(ViewFonts::font(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 1,
                static_cast<int>(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override { return {24, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor colour = Theme::secondary();
        painter.setPen(isDown() ? Painting::blended(colour, Theme::ink(), 0.5) : colour);
        painter.setFont(font());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                         ViewFonts::elidedMiddle(text(), font(), width()));
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 3);
    }
};

// The status pill: a dot in the status colour and the status, in a capsule.
class MenuBarPanel::StatusPill : public QWidget {
public:
    explicit StatusPill(QWidget* parent) : QWidget(parent) {
        AccessibleItems::makeStaticText(this);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& text, PanelTint tint) {
        text_ = text;
        tint_ = tint;
        AccessibleNames::setName(this, PlainText::spoken(text));
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(kHorizontal * 2 + kDot + kGap + metrics.horizontalAdvance(text_))),
                static_cast<int>(std::ceil(kVertical * 2 + metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath capsule = Painting::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(capsule, QColor(Theme::surface()));
        painter.strokePath(capsule, QPen(Painting::withOpacity(Theme::border(), 0.7), 1));
        const double middle = height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(panelColour(tint_)));
        painter.drawEllipse(QPointF(kHorizontal + kDot / 2, middle), kDot / 2, kDot / 2);
        const QFontMetricsF metrics(font());
        painter.setFont(font());
        painter.setPen(QColor(Theme::secondary()));
        painter.drawText(QPointF(kHorizontal + kDot + kGap, middle - metrics.height() / 2 + metrics.ascent()), text_);
    }

private:
    static constexpr double kHorizontal = 8;
    static constexpr double kVertical = 6;
    static constexpr double kDot = 6;
    static constexpr double kGap = 5;
    QString text_;
    PanelTint tint_ = PanelTint::secondary;
};

MenuBarPanel::MenuBarPanel(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), dates_(std::make_unique<LocaleFormat>()) {
    setObjectName(QStringLiteral("menuBarPanel"));
    setFixedWidth(MenuBarPanelRules::kWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSectionSpacing);

    // Header: mascot, title block, flexible room, status pill.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    mascot_ = new PimmoMascot(kMascotSide, environment_.mascotArtwork(), this);
    mascot_->setFixedSize(static_cast<int>(kMascotSide), static_cast<int>(kMascotSide));
    header->addWidget(mascot_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch(1);
    title_ = new TextLine(QStringLiteral("Tavrik"), FontStyle{15, QFont::Bold, FontDesign::rounded}, Theme::ink(),
                          Qt::ElideRight, this);
    titles->addWidget(title_);
    tagline_ = new TextLine(QString(), FontStyle{11, QFont::Medium}, Theme::secondary(), Qt::ElideRight, this);
    titles->addWidget(tagline_);
    location_ = new LocationButton(this);
    titles->addWidget(location_);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    pill_ = new StatusPill(this);
    pill_->setFont(ViewFonts::font(10, QFont::DemiBold));
    header->addWidget(pill_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    capacity_ = new MenuBarCapacityCard(environment_, this);
    column->addWidget(capacity_);
    state_ = new MenuBarStateCard(environment_, this);
    column->addWidget(state_);

    // Actions: the wide main button, then the scan button.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    main_ = new QPushButton(this);
    main_->setDefault(true);  // drawn filled with the accent
    main_->setFixedHeight(32);
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    main_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the title
    main_->setIconSize(QSize(12, 12));
    actions->addWidget(main_, 1);
    scan_ = new QPushButton(this);
    scan_->setAutoDefault(false);
    scan_->setFixedSize(28, 32);
    scan_->setIconSize(QSize(16, 16));
    actions->addWidget(scan_);
    column->addLayout(actions);

    // Footer: Locations and Tools, room, Quit.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(3, 0, 3, 0);
    footer->setSpacing(6);
    locations_ = footerButton(this);
    locations_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    locations_->setPopupMode(QToolButton::InstantPopup);
    locationsMenu_ = new QMenu(this);
    locations_->setMenu(locationsMenu_);
    footer->addWidget(locations_);
    tools_ = footerButton(this);
    tools_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools_->setPopupMode(QToolButton::InstantPopup);
    toolsMenu_ = new QMenu(this);
    tools_->setMenu(toolsMenu_);
    footer->addWidget(tools_);
    footer->addStretch(1);
    quit_ = footerButton(this);
    quit_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PlainText::setButtonText(quit_, MenuBarPanelRules::quitTitle());
    footer->addWidget(quit_);
    column->addLayout(footer);

    auto request = [this](MenuBarAction::Kind kind) {
        MenuBarAction action;
        action.kind = kind;
        emit actionRequested(action);
    };
    connect(main_, &QPushButton::clicked, this, [request] { request(MenuBarAction::Kind::openMainWindow); });
    // The scan button's action is decided when it is pressed.
    connect(scan_, &QPushButton::clicked, this,
            [this] { emit actionRequested(MenuBarPanelRules::scanButton(inputs_).action); });
    connect(location_, &QAbstractButton::clicked, this, [request] { request(MenuBarAction::Kind::openLocation); });
    connect(quit_, &QToolButton::clicked, this, [request] { request(MenuBarAction::Kind::quit); });
    for (QWidget* button : {static_cast<QWidget*>(locations_), static_cast<QWidget*>(tools_), static_cast<QWidget*>(quit_)})
        setTextColour(button, Theme::secondary());
    main_->setIcon(SymbolCatalog::qicon(MenuBarPanelRules::kMainButtonSymbol, Theme::surface(), Theme::surface(),
                                        QFont::Bold));
    refresh();
}

MenuBarPanel::~MenuBarPanel() = default;

void MenuBarPanel::setInputs(const MenuBarPanelInputs& inputs) {
    inputs_ = inputs;
    refresh();
}

void MenuBarPanel::setDateConventions(const std::string& localeIdentifier, const std::string& timeZoneIdentifier) {
    dates_ = std::make_unique<LocaleFormat>(localeIdentifier, timeZoneIdentifier);
    refresh();
}

QAbstractButton* MenuBarPanel::locationButton() const {
    return location_;
}

QString MenuBarPanel::tagline() const {
    return tagline_->isVisibleTo(this) ? tagline_->text() : QString();
}

QString MenuBarPanel::statusText() const {
    return pill_->isVisibleTo(this) ? pill_->text() : QString();
}

void MenuBarPanel::refresh() {
    namespace Rules = MenuBarPanelRules;
    const Rules::Header head = Rules::header(inputs_);
    tagline_->setText(head.tagline);
    tagline_->setVisible(!head.showsLocation);
    location_->setVisible(head.showsLocation);
    location_->setText(head.scopeName);
    PlainText::setToolTip(location_, head.locationHelp);
    AccessibleNames::setName(location_, PlainText::spoken(head.locationAccessibleName));
    location_->updateGeometry();
    pill_->set(head.status, head.statusTint);
    pill_->setVisible(head.showsLocation);

    const StateCard card = Rules::stateCard(inputs_);
    capacity_->setVisible(card != StateCard::welcome);
    if (card != StateCard::welcome) capacity_->setCard(Rules::capacityCard(inputs_));
    switch (card) {
    case StateCard::welcome: state_->setWelcome(Rules::welcomeCard()); break;
    case StateCard::scanning: state_->setScanning(Rules::scanningCard(inputs_)); break;
    case StateCard::restoring: state_->setRestoring(Rules::restoringCard(inputs_)); break;
    case StateCard::findings: state_->setFindings(Rules::findingsCard(inputs_, *dates_)); break;
    case StateCard::stopped: state_->setStopped(Rules::stoppedCard(inputs_)); break;
    case StateCard::ready: state_->setReady(Rules::readyCard(inputs_)); break;
    }
    capacity_->setFixedHeight(capacity_->heightForWidth(kContentWidth));
    state_->setFixedHeight(state_->heightForWidth(kContentWidth));

    PlainText::setButtonText(main_, Rules::mainButtonTitle(inputs_.isOnboarding));
    const Rules::ScanButton scan = Rules::scanButton(inputs_);
    scan_->setVisible(scan.present);
    scan_->setEnabled(scan.enabled);
    scan_->setIcon(SymbolCatalog::qicon(scan.symbol, Theme::ink(), Theme::secondary().withOpacity(0.5),
                                        QFont::DemiBold));
    PlainText::setToolTip(scan_, scan.help);
    AccessibleNames::setName(scan_, PlainText::spoken(scan.help));

    const MenuBarPanelRules::LocationsMenu locations = Rules::locationsMenu(inputs_);
    locations_->setVisible(locations.present);
    locations_->setEnabled(locations.enabled);
    if (shownLocations_ != locations) {
        shownLocations_ = locations;
        PlainText::setButtonText(locations_, locations.title);
        locations_->setIcon(SymbolCatalog::qicon(locations.symbol, Theme::secondary(),
                                                 Theme::secondary().withOpacity(0.45), QFont::Medium));
        MenuBarMenus::fillLocations(*locationsMenu_, locations,
                                    [this](const MenuBarAction& action) { emit actionRequested(action); }, true);
    }
    const MenuBarPanelRules::ToolsMenu tools = Rules::toolsMenu(inputs_);
    tools_->setVisible(tools.present);
    if (shownTools_ != tools) {
        shownTools_ = tools;
        PlainText::setButtonText(tools_, tools.title);
        tools_->setIcon(SymbolCatalog::qicon(tools.symbol, Theme::secondary(),
                                             Theme::secondary().withOpacity(0.45), QFont::Medium));
        MenuBarMenus::fillTools(*toolsMenu_, tools, [this](const MenuBarAction& action) { emit actionRequested(action); },
                                true);
    }
    // As tall as the content; the width never changes.
    layout()->activate();
    setFixedHeight(layout()->sizeHint().height());
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, Theme::background());
    gradient.setColorAt(1, Theme::surface());
    painter.fillRect(rect(), gradient);
    // A window of its own has no frame around it: a hairline stands in.
    if (isWindow()) {
        painter.setPen(QColor(Theme::border()));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void MenuBarPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) emit appeared();
}

void MenuBarPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit disappeared();
}
