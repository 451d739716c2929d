#pragma once
// The one-line status area at the trailing end of the row below the map: it paints the readout
// that ExplorerStatusRules picks (a sidebar preview, the item under the pointer, the cleanup or
// category focus, or the owner's summary). It watches the shared MapHoverState and repaints when
// the pointer moves to another item; the preview pills take a fixed width, so pointer movement
// never asks the window for a new layout. Clicks on the "elsewhere" notice and on the category
// clear button are sent as signals; the clear button has its own help text, pointing-hand cursor
// and accessible item ("Clear category focus"). While it offers one of the two it is a stop of the
// Tab chain: Space or Return presses it, and it shows the focus ring. GUI thread only.

#include "MainWindow/StatusViews/ExplorerStatusRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewEnvironment.h"

#include <QPointer>
#include <QWidget>

class AnimationDriver;
class MapHoverState;

class ExplorerStatusLine : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    explicit ExplorerStatusLine(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ExplorerStatusLine() override;

    // `hover` must outlive the view or be cleared first; null stops watching.
    void setHoverState(const MapHoverState* hover);
    void setInputs(const ExplorerStatusInputs& inputs);

    StatusReadout readout() const { return readout_; }
    StatusReadoutTexts texts() const;
    // Where the clear button sits while the category focus shows it; empty otherwise.
    QRectF clearButtonRect() const;
    // What Space and Return press: the "elsewhere" pill, or the clear button; empty for neither.
    QRectF keyTarget() const;
    // The painted pill, in widget coordinates (empty for the summary text).
    QRectF pillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isTicking() const;
    // The help text for a pointer resting at `position`: the clear button's over it, else the
    // readout's.
    QString helpAt(const QPointF& position) const;

    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;
    // The readout is read as text (a screen reader skips a plain container's name), its buttons
    // inside it.
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

signals:
    void showScanRootRequested();
    void clearCategoryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void update_();
    void followPointer(const QPointF& position);
    const DiskNode* hoverNode() const;
    double contentWidth() const;

    ViewEnvironment environment_;
    QPointer<const MapHoverState> hover_;
    QMetaObject::Connection hoverConnection_;
    ExplorerStatusInputs inputs_;
    StatusReadout readout_ = StatusReadout::mapped;
    // What the sidebar previews; a change eases the switch between readouts.
    std::optional<std::string> previewKey_;
    AnimatedValue entrance_{1};  // 0 … 1: the shown readout's fade (and the category pill's scale)
    RollingText cleanupCount_;   // the cleanup focus's first line, which counts its selection
    QSize announcedSize_;        // the size hint the layout was last told of
    AnimationDriver* driver_;
};

// The 20-point category glyph of the status line: a dot of the category's fill under an open
// ring of its ink.
void paintCategoryGlyph(QPainter& painter, const QRectF& frame, DiskCategory category);
