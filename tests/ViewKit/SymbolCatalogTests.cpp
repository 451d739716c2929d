/*
 * Checks that the symbol catalogue knows the names listed below and that its drawings are visible,
 * tinted, weighted and cached as asked. Several tests have a glyph drawn and reduce it with
 * coverage() to a count of solid pixels and one representative colour, so they judge ink and tint
 * rather than shape. SymbolWarnings replaces the process-wide Qt message handler for the length of
 * a block, so that an expected warning can be inspected. The pixmap cache, the application palette
 * and the recorded messages outlive a single test, so a test clears or sets the one it relies on
 * first.
 */
#include <gtest/gtest.h>

#include "ViewKit/AppearancePalette.h"
#include "ViewKit/SymbolCatalog.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>

#include <set>

namespace {

// Every symbol name the views use.
const char* const kNames[] = {
    "sparkles",
    "checkmark.circle.fill",
    "clock.arrow.circlepath",
    "arrow.clockwise",
    "exclamationmark.circle.fill",
    "hammer.fill",
    "square.stack.3d.up",
    "circle.hexagongrid.fill",
    "exclamationmark.circle",
    "sparkle.magnifyingglass",
    "doc.fill",
    "shippingbox.fill",
    "arrow.up.forward.square",
    "arrow.up.right",
    "folder",
    "trash",
    "folder.fill",
    "shippingbox",
    "square.on.square",
    "xmark.circle.fill",
    "chevron.right",
    "circle",
    "lock.circle",
    "magnifyingglass",
    "archivebox.fill",
    "arrow.clockwise.circle",
    "chevron.left.forwardslash.chevron.right",
    "circle.dotted",
    "cylinder.split.1x2.fill",
    "film.fill",
    "internaldrive.fill",
    "photo.fill",
    "questionmark.circle.fill",
    "sparkles.rectangle.stack",
    "terminal.fill",
    "arrow.clockwise.circle.fill",
    "brain.head.profile",
    "checkmark",
    "chevron.down",
    "clock",
    "doc.on.doc",
    "doc.richtext.fill",
    "exclamationmark.folder",
    "eye",
    "gearshape.2.fill",
    "info.circle",
    "list.bullet",
    "lock.shield.fill",
    "music.note",
    "opticaldisc.fill",
    "sparkle",
    "stop.fill",
    "arrow.right",
    "arrow.triangle.2.circlepath",
    "checkmark.seal",
    "chevron.left",
    "cpu",
    "ellipsis",
    "folder.badge.questionmark",
    "hammer",
    "house",
    "info.circle.fill",
    "internaldrive",
    "pause.circle",
    "scope",
    "square.grid.2x2",
    "square.stack.3d.up.fill",
    "swift",
    "text.alignleft",
    "text.bubble.fill",
    "arrow.down",
    "arrow.down.circle",
    "arrow.left",
    "arrow.up.right.square",
    "arrow.uturn.backward",
    "bubble.left.and.text.bubble.right",
    "checkmark.shield.fill",
    "circle.dotted.circle.fill",
    "circle.hexagongrid",
    "cursorarrow.rays",
    "doc",
    "doc.on.clipboard",
    "doc.on.doc.fill",
    "ellipsis.circle",
    "exclamationmark",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "externaldrive.fill",
    "eye.circle.fill",
    "eye.fill",
    "face.smiling",
    "folder.badge.gearshape",
    "lightbulb",
    "line.3.horizontal.decrease",
    "line.3.horizontal.decrease.circle",
    "link",
    "lock.open",
    "music.note.list",
    "pause.circle.fill",
    "photo.on.rectangle.angled",
    "pin.fill",
    "sidebar.right",
    "square.grid.2x2.fill",
    "square.grid.3x3.fill",
    "textformat.abc",
    "waveform.path",
    "xmark",
};

// What coverage() reduces an image to; an image without pixels leaves both fields at 0.
struct Coverage {
    int opaquePixels = 0;  // alpha above one half
    // Colour of the most opaque pixel, with its alpha still in it.
    QRgb strongest = 0;
};

// Scans row by row and keeps the first pixel that reaches the highest alpha. That pixel stands for
// the tint because edge pixels are only partly covered, and rounding in a premultiplied format can
// shift their colour channels.
Coverage coverage(const QImage& image) {
    Coverage result;
    // Lower than any real alpha, so the first pixel is taken even when it is fully transparent.
    int strongestAlpha = -1;
    // This format is not premultiplied, so red, green and blue read as the tint itself, whatever
    // the alpha.
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < converted.height(); ++y) {
        for (int x = 0; x < converted.width(); ++x) {
            const QRgb pixel = converted.pixel(x, y);
            if (qAlpha(pixel) > 128) ++result.opaquePixels;
            if (qAlpha(pixel) > strongestAlpha) {
                strongestAlpha = qAlpha(pixel);
                result.strongest = pixel;
            }
        }
    }
    return result;
}

// Captures the catalogue's warnings for one block (the test runner otherwise fails on them).
struct SymbolWarnings {
    // Handlers are global, so the one replaced here is kept and the destructor puts it back, also
    // when the block is left early.
    SymbolWarnings() { previous = qInstallMessageHandler(&SymbolWarnings::record); }
    ~SymbolWarnings() { qInstallMessageHandler(previous); }
    // Static because Qt takes a plain function pointer as its handler. Messages of other
    // categories are dropped while this is installed, not passed on to the previous handler.
    static void record(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QLatin1String(context.category) == QLatin1String("tavrik.symbols"))
            messages().push_back(message);
    }
    // A static list, since record() has no object to store into. It keeps its contents after the
    // guard is gone, which lets a test read them later but also means it must clear them first.
    static std::vector<QString>& messages() {
        static std::vector<QString> all;
        return all;
    }
    QtMessageHandler previous;
};

}  // namespace

TEST(SymbolCatalog, TableHoldsExactlyTheNamesTheViewsUse) {
    // Compared as sets, so the order of the table does not matter, while a missing or an extra
    // name fails.
    const std::set<QString> expected = [] {
        std::set<QString> all;
        for (const char* name : kNames)
            all.insert(QString::fromLatin1(name));
        return all;
    }();
    const QStringList names = SymbolCatalog::names();
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()), expected);
    // A set hides a name that is listed twice; the length of the list does not.
    EXPECT_EQ(names.size(), 107);
    for (const char* name : kNames)
        EXPECT_TRUE(SymbolCatalog::contains(QString::fromLatin1(name))) << name;
    // "sparkles" is in the table, so this shows that a known name with a suffix added is not
    // accepted.
    EXPECT_FALSE(SymbolCatalog::contains(QStringLiteral("sparkles.fill")));
}

TEST(SymbolCatalog, EveryNameRendersVisiblyInTheRequestedColour) {
    const QColor colour(40, 120, 200);
    for (const char* name : kNames) {
        // The least ink grows with the area: 22 * 22 / 50 is 9 and 44 * 44 / 50 is 38 in integer
        // division, so at least 10 and 39 solid pixels are needed.
        for (int pixels : {22, 44}) {
            const Coverage drawn = coverage(SymbolCatalog::render(QString::fromLatin1(name), pixels, colour));
            // Even the thinnest glyphs (a chevron, "exclamationmark") cover a few per cent.
            EXPECT_GT(drawn.opaquePixels, pixels * pixels / 50) << name << " at " << pixels;
            EXPECT_EQ(qRed(drawn.strongest), 40) << name;
            EXPECT_EQ(qGreen(drawn.strongest), 120) << name;
            EXPECT_EQ(qBlue(drawn.strongest), 200) << name;
        }
    }
}

TEST(SymbolCatalog, WeightThickensOutlinesOnly) {
    // Total ink: the summed alpha of the glyph.
    const auto ink = [](const char* name, int weight) {
        const QImage image = SymbolCatalog::render(QString::fromLatin1(name), 48, Qt::black, weight)
                                 .convertToFormat(QImage::Format_ARGB32);
        long long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        // A double, so that the ratios below are not cut down to whole numbers.
        return static_cast<double>(sum);
    };
    // Bold strokes are 2.5 units against regular's 1.75.
    EXPECT_NEAR(ink("folder", QFont::Bold) / ink("folder", QFont::Normal), 2.5 / 1.75, 0.1);
    EXPECT_GT(ink("folder", QFont::DemiBold), ink("folder", QFont::Medium));
    // A filled shape has no stroke to thicken, so its ink must be exactly equal at both weights,
    // not merely close.
    EXPECT_EQ(ink("folder.fill", QFont::Bold), ink("folder.fill", QFont::Normal));
    // A scaled layer keeps the weight of the unscaled ones: the lock inside "lock.circle" is
    // drawn at half size with a doubled stroke, so it gains ink like the circle does.
    EXPECT_NEAR(ink("lock.circle", QFont::Bold) / ink("lock.circle", QFont::Normal), 2.5 / 1.75, 0.12);
}

TEST(SymbolCatalog, PixmapsCarryTheirRatioAndAreCached) {
    // Starts from an empty cache, so the first pixmap is drawn here and not left over from an
    // earlier test.
    QPixmapCache::clear();
    const QPixmap first = SymbolCatalog::icon(QStringLiteral("trash"), 18, Qt::red, QFont::Normal, 2.0);
    // The size asked for is logical: 18 at a ratio of 2.0 gives 36 real pixels, and the ratio set
    // on the pixmap makes it lay out as 18 again.
    EXPECT_EQ(first.size(), QSize(36, 36));
    EXPECT_EQ(first.devicePixelRatio(), 2.0);
    const QPixmap again = SymbolCatalog::icon(QStringLiteral("trash"), 18, Qt::red, QFont::Normal, 2.0);
    // Copies of one pixmap share a cache key, while a second rendering would have a key of its
    // own, so equal keys prove the reuse.
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    // The colour has to be part of what the cache looks up, or a blue icon would come back red.
    EXPECT_NE(SymbolCatalog::icon(QStringLiteral("trash"), 18, Qt::blue, QFont::Normal, 2.0).cacheKey(),
              first.cacheKey());
    // A fractional ratio is honoured too: 18 * 1.5 = 27.
    EXPECT_EQ(SymbolCatalog::icon(QStringLiteral("trash"), 18, Qt::red, QFont::Normal, 1.5).size(),
              QSize(27, 27));

    // Through QIcon, as buttons and menus ask for it.
    const QIcon icon = SymbolCatalog::qicon(QStringLiteral("trash"), Theme::accent(), Theme::secondary());
    // The disabled mode must pick the second of the two colours given to qicon().
    const QImage disabled = icon.pixmap(QSize(20, 20), 2.0, QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), QSize(40, 40));
    // Both sides go through QColor::rgb(), which reports full alpha, so only the colour channels
    // are compared.
    EXPECT_EQ(QColor(coverage(disabled).strongest).rgb(), Theme::secondary().resolved().rgb());
}

// An icon made once is drawn in the colours of the appearance in force each time it is drawn.
TEST(SymbolCatalog, AnIconFollowsTheAppearanceItIsDrawnIn) {
    Theme::instance();
    const QIcon icon = SymbolCatalog::qicon(QStringLiteral("trash"), Theme::accent(), Theme::secondary());
    // Light comes last, so the application is left with the light palette once the loop has run
    // through.
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        QApplication::setPalette(AppearancePalette::make(appearance));
        ASSERT_EQ(Theme::appearance(), appearance);
        // The pixmap is requested again on each pass from the same icon, so one kept from the dark
        // pass would fail in the light one.
        EXPECT_EQ(QColor(coverage(icon.pixmap(QSize(20, 20), 1.0).toImage()).strongest).rgb(),
                  Theme::accent().resolved(appearance).rgb());
    }
}

TEST(SymbolCatalog, UnknownNameIsReportedAndDrawnAsACrossedBox) {
    SymbolWarnings::messages().clear();
    QImage image;
    {
        // Lives only while the symbol is drawn, so the normal handler is back before the checks
        // run.
        SymbolWarnings capture;
        image = SymbolCatalog::render(QStringLiteral("no.such.symbol"), 24, Qt::black);
    }
    // Exactly one warning for one drawing; the test stops here otherwise, because the next line
    // reads the first entry.
    ASSERT_EQ(SymbolWarnings::messages().size(), 1u);
    EXPECT_TRUE(SymbolWarnings::messages()[0].contains(QStringLiteral("no.such.symbol")));
    // More than 24 of the 576 pixels must be solid, so an unknown name leaves a visible mark and
    // not an empty image.
    EXPECT_GT(coverage(image).opaquePixels, 24);
}
