#pragma once
// The views that say a scan or a measurement is under way: the orbit spinner, the activity pill
// (spinner, folder name and running counts), the progress rail (a highlight travelling along a
// two-point line), the elapsed label (m:ss, its own one-second timer) and the measuring overlay
// with the scanning mascot. Moving parts take frames from the shared ticker only while they are
// on screen and motion is not reduced. GUI thread only.

#include "ViewKit/AnimatedValue.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ViewEnvironment.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class AnimationDriver;
class RepeatingMotion;
class ScanningPimmo;

// An arc and a dot going round a faint ring once every 1.6 s; still under reduce motion.
class ScanOrbitIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ScanOrbitIndicator(double size, ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ScanOrbitIndicator() override;

    bool isOrbiting() const;
    bool isTicking() const;
    // Degrees clockwise of the arc and the dot at this moment.
    double spinDegrees() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    RepeatingMotion* motion_;
};

class ScanActivityPill : public QWidget {
    Q_OBJECT
public:
    explicit ScanActivityPill(bool compact, ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ScanActivityPill() override;

    void setProgress(const std::optional<std::string>& folder, int64_t folders, int64_t files);
    ScanOrbitIndicator* indicator() const { return indicator_; }
    QString statusLine() const;
    QString countsLine() const;
    // A new folder name cross-fades the status line; new counts roll into place.
    bool isTicking() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF capsuleRect() const;

    bool compact_;
    ViewEnvironment environment_;
    QString previousStatus_;
    AnimatedValue crossFade_{1};
    RollingText counts_;
    AnimationDriver* driver_;
    std::optional<std::string> folder_;
    int64_t folders_ = 0;
    int64_t files_ = 0;
    ScanOrbitIndicator* indicator_;
};

// The small indeterminate progress indicator: twelve spokes round a centre, each fainter than the
// one before it, the brightest stepping on by one spoke at a time once round every second. Under
// reduce motion it stands still, its spokes still shaded, so it still reads as work under way.
// It takes frames only while it is on screen; nothing runs while it is hidden. Takes no clicks.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpokes = 12;
    explicit ActivitySpinner(double size, ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ActivitySpinner() override;

    bool isSpinning() const;
    bool isTicking() const;
    // The spoke drawn brightest now, 0 (12 o'clock) to 11, clockwise.
    int leadingSpoke() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    RepeatingMotion* motion_;
};

// A highlight sweeping from beyond the leading end to beyond the trailing end every 2.2 s; under
// reduce motion a still highlight at the leading end. Takes no clicks.
class ScanProgressRail : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressRail(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~ScanProgressRail() override;

    bool isTravelling() const;
    bool isTicking() const;
    // The highlight's offset and width for the rail's width now.
    QRectF highlightRect() const;
    QSize sizeHint() const override { return {200, 2}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RepeatingMotion* motion_;
};

// The time since the scan started, as m:ss, advanced by its own one-second timer while it is on
// screen. Its width changes only when the minutes gain a digit, so its window is laid out again
// only then. Font and colour come from its surroundings.
class ScanElapsedLabel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    explicit ScanElapsedLabel(QWidget* parent = nullptr);

    void setStartedAt(const QDateTime& startedAt);
    // For tests: the clock read at each tick (the system clock by default).
    void setClock(Clock clock);
    QString text() const { return text_; }
    bool isTimerActive() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tick();

    QDateTime startedAt_;
    Clock clock_;
    QString text_;
    QBasicTimer timer_;
};

// The card over the map while a grouped item or folder is measured.
class ExplorationProgressOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ExplorationProgressOverlay(ViewEnvironment environment = {}, QWidget* parent = nullptr);

    // `name` and `currentFolder` are shown verbatim.
    void setProgress(const QString& name, const std::optional<QString>& currentFolder, int64_t folders, int64_t files);
    QStringList lines() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString name_;
    std::optional<QString> currentFolder_;
    int64_t folders_ = 0;
    int64_t files_ = 0;
    ScanningPimmo* mascot_;
};
