#pragma once
// One widget on the desktop: a small undecorated window, kept below other windows where the
// window manager allows, showing the plug-in's picture of the current entry in the widget's
// family. It is moved by dragging; its context menu switches the family, opens Tavrik, adds
// another widget or removes this one — the host acts on the requests. It draws again only when
// the entry, the family, the screen's density or the appearance changes, or when the picture
// said it would read differently (a relative date); nothing ticks in between. Main thread only.

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "Widget/WidgetPlugin.h"

class DesktopWidgetWindow : public QWidget {
    Q_OBJECT
public:
    // `darkDesktop`: frame for a dark desktop; otherwise the application palette decides.
    DesktopWidgetWindow(const WidgetPlugin& plugin, WidgetFamily family, bool darkDesktop = false,
                        QWidget* parent = nullptr);

    WidgetFamily family() const { return family_; }
    void setFamily(WidgetFamily family);
    void setEntry(std::shared_ptr<const WidgetEntry> entry);
    // The picture on show, frame included; null before the first entry.
    const QImage& picture() const { return picture_; }

signals:
    void familyRequested(WidgetFamily family);
    void openAppRequested();
    void addRequested();
    void removeRequested();
    // The user put the window somewhere else.
    void placed(QPoint position);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applySize();
    // Moves the window back inside its screen's free area where it reaches past it.
    void keepOnScreen();
    void redraw();

    const WidgetPlugin& plugin_;
    WidgetFamily family_;
    bool darkDesktop_;
    std::shared_ptr<const WidgetEntry> entry_;
    QImage picture_;
    QTimer redrawTimer_;
    std::optional<QPoint> dragOffset_;  // set while the window follows the pointer itself
    bool screenWatched_ = false;
};
