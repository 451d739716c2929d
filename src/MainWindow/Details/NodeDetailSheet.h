#pragma once
// The sheet that inspects one measured item of the map: its category icon with a ring for its
// share of the folder in view, its size and share, its path (or, for the grouped remainder of
// a folder, what that group is), a bar of its five largest children with an "Other" group that
// opens a menu of the rest, and copy / explore / reveal. It changes no model: exploring is asked
// for through a signal (and the sheet then asks to be closed), revealing goes to the file
// manager, copying to the clipboard. GUI thread only.

#include "MainWindow/Details/NodeDetailRules.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ViewEnvironment.h"

#include <optional>

class CopyFeedbackButton;
class FileManagerHandOff;
class QMenu;

// The proportional bar of a folder's largest children. Tracks the segment under the pointer (read
// again after its menu closed), explores or reveals the clicked child, and offers the rest
// through the Other segment's menu. The keyboard reaches it by Tab: the arrows (Home, End) move
// along the segments, Space or Return does what a click does.
class ChildrenBar : public QWidget, public AccessibleItemSource {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 24;
    static constexpr double kLift = 1.14;

    explicit ChildrenBar(QWidget* parent = nullptr);
    void setInputs(const NodeInspectorRules::ChildGroups& groups, bool isScanning, bool reduceMotion);

    const std::optional<std::string>& hoveredID() const { return hoveredID_; }
    // The segments as laid out now: identifier and rectangle (before any lift).
    struct Segment {
        std::string id;
        QRectF rect;
        DiskNodePtr child;  // null for the Other segment
    };
    std::vector<Segment> segments() const;
    // The pointer moved onto or off a segment.
    void segmentEntered(const std::string& id);
    void segmentLeft(const std::string& id);
    // A click on the segment with `id`.
    void activate(const std::string& id);
    // The Other segment's menu, one row per remaining child.
    void fillOtherMenu(QMenu& menu);

    QSize sizeHint() const override;
    // Each segment as assistive technology sees it; pressing one does what a click does.
    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;
    // The help text of the segment with `id`.
    QString helpText(const std::string& id) const;
    // The wipe-in of the bar when the sheet appears.
    void setEntrance(Entrance* entrance) { entrance_ = entrance; }
    // Lets the hovered segment's lift move with a spring (at once under reduce motion).
    void setEnvironment(const ViewEnvironment& environment);
    // The vertical scale of the segment with `id` now: 1, up to `kLift` while hovered.
    double lift(const std::string& id) const;

signals:
    void hoveredChanged();
    void exploreRequested(const DiskNodePtr& child);
    void revealRequested(const DiskNodePtr& child);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

public:
    // The segment the keys are on; none before the bar first took the keyboard.
    const std::optional<std::string>& keyID() const { return keyID_; }

private:
    std::optional<std::string> idAt(const QPointF& point) const;
    // The pointer is over the segment `now` (none: over no segment).
    void pointerOver(const std::optional<std::string>& now);
    void childChosen(const DiskNodePtr& child);
    void updateLifts();

    NodeInspectorRules::ChildGroups groups_;
    bool isScanning_ = false;
    bool reduceMotion_ = false;
    std::optional<std::string> hoveredID_;
    std::optional<std::string> underPointer_;
    std::optional<std::string> keyID_;
    Entrance* entrance_ = nullptr;
    MotionValues* lifts_ = nullptr;
};

class NodeInspector : public SheetFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;

    // `viewBytes`: bytes of the folder shown in the explorer (0 or less: no share);
    // `isScanning`: a scan runs, so exploring waits for it.
    NodeInspector(DiskNodePtr node, int64_t viewBytes, bool isScanning, FileManagerHandOff& fileManager,
                  ViewEnvironment environment = {}, QWidget* parent = nullptr);

    ChildrenBar* childrenBar() const { return bar_; }
    QString readoutText() const;
    CopyFeedbackButton* copyButton() const { return copy_; }
    QPushButton* exploreButton() const { return explore_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* doneButton() const { return done_; }

signals:
    // Explore this node (the inspected one or a child) in the explorer; the sheet then asks to
    // be closed.
    void exploreRequested(const DiskNodePtr& node);

private:
    void updateReadout();

    DiskNodePtr node_;
    NodeInspectorRules::ChildGroups groups_;
    FileManagerHandOff& fileManager_;
    ChildrenBar* bar_ = nullptr;
    TextLine* readout_ = nullptr;
    CopyFeedbackButton* copy_;
    QPushButton* explore_ = nullptr;
    QPushButton* reveal_;
    QPushButton* done_;
};
