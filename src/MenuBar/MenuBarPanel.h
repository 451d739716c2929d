#pragma once
// The tray panel: 354 points wide, as tall as its content. Top to bottom: the header (mascot,
// "Tavrik", the tagline in first-run mode or else a button naming the mapped location, and the
// status pill), then the welcome card in first-run mode or else the capacity card and one state
// card, the actions row (the main button and the scan button) and the footer (the Locations and
// Tools menus, Quit). Everything shown comes from MenuBarPanelRules over the inputs its owner
// passes with `setInputs`; the panel keeps nothing else and asks for every action through
// `actionRequested`. It tells when it comes on screen and leaves it, so that its owner reads the
// live capacity only meanwhile. GUI thread only.

#include "MenuBar/MenuBarPanelRules.h"
#include "ViewKit/ViewEnvironment.h"

#include <QWidget>

#include <memory>
#include <optional>

class LocaleFormat;
class MenuBarCapacityCard;
class MenuBarStateCard;
class PimmoMascot;
class QAbstractButton;
class QMenu;
class QPushButton;
class QToolButton;
class TextLine;

class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPanel(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~MenuBarPanel() override;

    void setInputs(const MenuBarPanelInputs& inputs);
    const MenuBarPanelInputs& inputs() const { return inputs_; }
    // The conventions the map's finish time is written in (empty: the user's).
    void setDateConventions(const std::string& localeIdentifier, const std::string& timeZoneIdentifier);

    // The parts, for tests and the gallery.
    QAbstractButton* locationButton() const;
    QString tagline() const;
    // The pill's text; empty while it is hidden.
    QString statusText() const;
    MenuBarCapacityCard* capacityCard() const { return capacity_; }
    MenuBarStateCard* stateCard() const { return state_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* scanButton() const { return scan_; }
    QToolButton* locationsButton() const { return locations_; }
    QToolButton* toolsButton() const { return tools_; }
    QMenu* locationsMenu() const { return locationsMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QToolButton* quitButton() const { return quit_; }

signals:
    void actionRequested(const MenuBarAction& action);
    void appeared();
    void disappeared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class LocationButton;
    class StatusPill;

    void refresh();

    ViewEnvironment environment_;
    MenuBarPanelInputs inputs_;
    std::unique_ptr<LocaleFormat> dates_;
    std::optional<MenuBarPanelRules::LocationsMenu> shownLocations_;
    std::optional<MenuBarPanelRules::ToolsMenu> shownTools_;

    PimmoMascot* mascot_;
    TextLine* title_;
    TextLine* tagline_;
    LocationButton* location_;
    StatusPill* pill_;
    MenuBarCapacityCard* capacity_;
    MenuBarStateCard* state_;
    QPushButton* main_;
    QPushButton* scan_;
    QToolButton* locations_;
    QToolButton* tools_;
    QMenu* locationsMenu_;
    QMenu* toolsMenu_;
    QToolButton* quit_;
};
