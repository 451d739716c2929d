// Every window, sheet, tool window and view the gallery pictures follows a live change of the
// desktop's colour scheme: staged in the light appearance, switched to dark while on screen
// (through the look's own start-up and a portal of the test's own, as on a desktop), it is pixel
// for pixel the same scene staged in the dark appearance (to a step of rounding in a blend);
// switched back to light, the same as one staged light. Only pixels that differ between two stagings in the same appearance (what
// moves with time: a blinking caret, a clock) are left out of the comparison.
//
// The views are split into shards, each a test of its own, so that they run side by side. A
// failing view's pictures are written beside the test, named in the failure.

#include <gtest/gtest.h>

#include "Gallery.h"
#include "GalleryDesktop.h"
#include "Support/FakePortal.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/MotionPreferences.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tavrik::test::gallery::isolate;
using tavrik::test::gallery::settle;
using tavrik::test::gallery::switchTo;

constexpr int kShards = 8;

// The widget entries of the gallery (paintings take their appearance as an argument).
std::vector<Gallery::Entry> views() {
    std::vector<Gallery::Entry> widgets;
    for (Gallery::Entry& entry : Gallery::entries())
        if (entry.widget) widgets.push_back(std::move(entry));
    return widgets;
}

// A picture of a scene, with the areas in it that move with time by themselves and where its
// parts lie (each widget's rectangle, a part after those it lies on).
struct Shot {
    QImage image;
    std::vector<QRect> moving;
    std::vector<QRect> parts;

    // The part drawn at `point`: the last one that holds it; the whole picture when none does.
    QRect partAt(const QPoint& point) const {
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            if (part->contains(point)) return *part;
        return image.rect();
    }
};

// A view staged in one appearance, with a timeline of its own.
struct Scene {
    Scene(const Gallery::Entry& entry, Appearance appearance)
        : context{appearance, MotionPreferences::shared().reduceMotion(), 1, &timeline},
          staged(std::make_unique<Gallery::Staged>(entry, context)) {
        settle();
    }
    Shot grab() {
        settle();
        Shot shot{staged->grab().convertToFormat(QImage::Format_ARGB32), {}, {}};
        // A busy bar moves on its own clock; the gallery marks what else does.
        if (QWidget* pictured = staged->pictured()) {
            for (QWidget* part : pictured->findChildren<QWidget*>()) {
                if (!part->isVisible() || part->isWindow()) continue;
                const QRect area(part->mapTo(pictured, QPoint(0, 0)), part->size());
                shot.parts.push_back(area);
                const auto* bar = qobject_cast<const QProgressBar*>(part);
                if ((bar && bar->minimum() == bar->maximum()) || Gallery::movesWithTime(part)) shot.moving.push_back(area);
            }
        }
        return shot;
    }

    ManualTimeline timeline;
    Gallery::Context context;
    std::unique_ptr<Gallery::Staged> staged;
};

// Whether two pixels show the same colour. A blend may round one step apart in a channel
// depending on how the painter split a large fill over threads (which depends on how busy they
// are); a colour kept from the other appearance differs by far more.
bool sameColour(QRgb a, QRgb b) {
    constexpr int kRounding = 1;
    return std::abs(qRed(a) - qRed(b)) <= kRounding && std::abs(qGreen(a) - qGreen(b)) <= kRounding &&
           std::abs(qBlue(a) - qBlue(b)) <= kRounding && std::abs(qAlpha(a) - qAlpha(b)) <= kRounding;
}

// The pixels where `a` and `b` differ.
std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> points;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (!sameColour(lineA[x], lineB[x])) points.emplace_back(x, y);
    }
    return points;
}

// What the comparison leaves out: the areas that move with time by themselves (busy indicators),
// and the lines of text, across the part that draws them, where two stagings in the same
// appearance differ (the name of a temporary folder, which moves the rest of its line along).
class Mask {
public:
    explicit Mask(QSize size) : covered_(size, QImage::Format_Grayscale8) { covered_.fill(0); }

    void cover(const QRect& area) {
        const QRect inside = area.intersected(covered_.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::fill_n(covered_.scanLine(y) + inside.left(), inside.width(), uchar(1));
    }
    void coverLine(const QPoint& point, const QRect& part) {
        constexpr int kMargin = 6;
        cover(QRect(part.left(), point.y() - kMargin, part.width(), 2 * kMargin + 1));
    }
    bool covers(const QPoint& point) const { return covered_.constScanLine(point.y())[point.x()] != 0; }

private:
    QImage covered_;
};

// Compares the scene switched live with the one staged in its new appearance, leaving out what
// the mask covers.
// `stageAgain` stages the scene once more in the same appearance.
void expectSame(const Gallery::Entry& entry, const Shot& switched, const Shot& staged, const char* direction,
                const std::function<Shot()>& stageAgain) {
    const std::string name = entry.name.toStdString() + " " + direction;
    ASSERT_FALSE(staged.image.isNull()) << name << ": no picture";
    ASSERT_EQ(switched.image.size(), staged.image.size()) << name << ": the switched scene has another size";
    std::vector<QPoint> differing = differences(switched.image, staged.image);
    if (differing.empty()) return;
    Mask mask(staged.image.size());
    for (const Shot* shot : {&switched, &staged})
        for (const QRect& area : shot->moving) mask.cover(area);
    std::erase_if(differing, [&](const QPoint& point) { return mask.covers(point); });
    if (differing.empty()) return;
    const Shot second = stageAgain();
    ASSERT_EQ(second.image.size(), staged.image.size()) << name << ": two stagings differ in size";
    for (const QPoint& point : differences(second.image, staged.image)) mask.coverLine(point, staged.partAt(point));
    std::erase_if(differing, [&](const QPoint& point) { return mask.covers(point); });
    if (differing.empty()) return;
    QRect box;
    for (const QPoint& point : differing) box |= QRect(point, QSize(1, 1));
    // Kept beside the test (the run's own folders go with it) for whoever looks into the failure.
    const QDir folder(QDir::current().filePath(QStringLiteral("live-appearance-failures")));
    folder.mkpath(QStringLiteral("."));
    const QString stem = folder.filePath(entry.name + QLatin1Char('-') + QString::fromLatin1(direction));
    switched.image.save(stem + QStringLiteral("-switched.png"));
    staged.image.save(stem + QStringLiteral("-staged.png"));
    ADD_FAILURE() << name << ": " << differing.size() << " pixels differ from the scene staged in that appearance, within ("
                  << box.x() << ", " << box.y() << ") " << box.width() << "x" << box.height() << "; pictures at "
                  << stem.toStdString() << "-{switched,staged}.png";
}

class LiveAppearance : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(LiveAppearance, EveryViewFollowsALiveSwitchOfTheDesktopsScheme) {
    isolate();
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon is missing (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(bus.startPortal(2));
    ApplicationLook::start({.bus = bus.client()});
    ASSERT_EQ(Theme::appearance(), Appearance::light);
    // A caret that does not blink, and a pointer away from every scene: the same in every picture.
    QApplication::setCursorFlashTime(0);
    QCursor::setPos(-10'000, -10'000);

    const std::vector<Gallery::Entry> all = views();
    ASSERT_GT(all.size(), 100u);
    for (size_t index = static_cast<size_t>(GetParam()); index < all.size(); index += kShards) {
        const Gallery::Entry& entry = all[index];
        SCOPED_TRACE(entry.name.toStdString());
        // One scene at a time, as one window is at a time on a desktop: the pointer and the
        // keyboard stay with the scene pictured.
        const auto picture = [&](Appearance appearance) {
            EXPECT_TRUE(Theme::appearance() == appearance || switchTo(bus, appearance));
            return Scene(entry, appearance).grab();
        };
        Shot toDark;
        Shot dark;
        Shot toLight;
        {
            Scene light(entry, Appearance::light);
            ASSERT_TRUE(switchTo(bus, Appearance::dark));
            toDark = light.grab();
        }
        {
            Scene staged(entry, Appearance::dark);
            dark = staged.grab();
            ASSERT_TRUE(switchTo(bus, Appearance::light));
            toLight = staged.grab();
        }
        const Shot light = picture(Appearance::light);
        expectSame(entry, toLight, light, "dark-to-light", [&] { return picture(Appearance::light); });
        expectSame(entry, toDark, dark, "light-to-dark", [&] { return picture(Appearance::dark); });
        ASSERT_TRUE(Theme::appearance() == Appearance::light || switchTo(bus, Appearance::light));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, LiveAppearance, ::testing::Range(0, kShards));

// The portal's process, run by PrivateBus only.
TEST(DISABLED_FakePortalProcess, Serves) {
    FakePortal::serve();
}
