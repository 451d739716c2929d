#pragma once
// The views that sit over the map or in its place: the capsule toast of a finished scan, the
// placeholder of a map with nothing to draw (with "Choose another folder" and "Scan again"), and
// the highlight over the window while a folder is dragged over it. The drop overlay takes no
// pointer or drop events: they reach the window beneath it. Each plays its entrance when it is
// shown and stands still under reduce motion. GUI thread only.

#include "MainWindow/StatusViews/MapNoticeTexts.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/ViewEnvironment.h"

#include <QWidget>

#include <cstdint>

class AnimationDriver;
class QLabel;
class RepeatingMotion;
class QPushButton;

class ScanCompletionNotice : public QWidget {
    Q_OBJECT
public:
    explicit ScanCompletionNotice(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ScanCompletionNotice() override;

    void setCounts(int64_t folderCount, int64_t fileCount, int64_t unreadableCount, bool needsRefresh);
    const CompletionNoticeTexts& texts() const { return texts_; }
    bool isTicking() const;
    QSize sizeHint() const override;
    // The capsule inside the room kept around it for its shadow.
    QRect capsuleRect() const;
    // 0 … 1: the whole notice fades as one picture (its shadow and capsule do not show through
    // each other).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintContent(QPainter& painter);

    ViewEnvironment environment_;
    CompletionNoticeTexts texts_;
    double opacity_ = 1;
    AnimatedValue pulse_{1};  // 0 … 1: the ring's expanding fade
    AnimatedValue mascotScale_{1};
    AnimationDriver* driver_;
};

class EmptyMapView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyMapView(const QString& message, ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~EmptyMapView() override;

    QPushButton* chooseButton() const { return choose_; }
    QPushButton* retryButton() const { return retry_; }
    bool isTicking() const;

signals:
    void chooseRequested();
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRectF artworkRect() const;

    ViewEnvironment environment_;
    QWidget* artwork_;
    QPushButton* choose_;
    QPushButton* retry_;
    AnimatedValue appear_{1};  // 0 … 1: the mascot's scale and opacity
    AnimationDriver* driver_;
};

// Transparent to the pointer and to drops; the window beneath accepts the folder.
class FolderDropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FolderDropOverlay(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~FolderDropOverlay() override;

    bool isCrawling() const;
    bool isTicking() const;
    double dashPhase() const;
    // How large the overlay is drawn about its centre (1 = natural size), for its entrance.
    double scale() const { return scale_; }
    void setScale(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewEnvironment environment_;
    RepeatingMotion* motion_;
    double scale_ = 1;
};
