#pragma once
// The illustrated panel on the leading side of the first-run guide's card: for each page a
// backdrop picture, a mascot picture with a soft lavender glow, the brand row at the top, and the
// page's tagline over the closing line at the bottom, under a scrim that keeps the white texts
// readable. The colours are fixed, so the panel looks the same in light and dark.
//
// The pictures are drawings in the resources (":/onboarding/<name>.svg"), read through a cache
// that keeps at most four of them; a picture that cannot be read is not kept and is asked for
// again the next time. Without its backdrop a page shows a deep lavender gradient, without its
// mascot the shared mascot at 0.68 of the panel's width; neither is an error.
//
// The panel is one element for assistive technology, described by the page's sentence.
// GUI thread only.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Onboarding/OnboardingRules.h"
#include "ViewKit/ViewEnvironment.h"

class MotionValues;
class QSvgRenderer;

using OnboardingPicture = std::shared_ptr<QSvgRenderer>;

class OnboardingArtworkCache {
public:
    static constexpr int kCapacity = 4;
    // Reads the picture of a name; none when there is none or it cannot be read.
    using Loader = std::function<OnboardingPicture(const QString& name)>;

    explicit OnboardingArtworkCache(Loader loader);

    // The picture kept under `name`, else the loader's (kept when there is one, the least
    // recently used picture making room).
    OnboardingPicture picture(const QString& name);
    bool contains(const QString& name) const;
    int count() const { return static_cast<int>(entries_.size()); }

    // The application's pictures from the resources, for the rest of the process.
    static OnboardingArtworkCache& shared();
    static OnboardingPicture loadResource(const QString& name);

private:
    Loader loader_;
    std::list<std::pair<QString, OnboardingPicture>> entries_;  // most recently used first
};

class OnboardingArtworkPanel : public QWidget {
    Q_OBJECT
public:
    // `cache` (the application's when null) must outlive the panel.
    explicit OnboardingArtworkPanel(ViewEnvironment environment, OnboardingArtworkCache* cache = nullptr,
                                    QWidget* parent = nullptr);
    ~OnboardingArtworkPanel() override;

    // A new page cross-fades in over 0.24 s (at once under reduce motion, or when not `animated`).
    void setPage(OnboardingPage page, bool animated = true);
    OnboardingPage page() const { return page_; }
    // The card's corner radius, drawn on the panel's leading corners.
    void setCornerRadius(double radius);
    bool isFading() const;

    // The panel of `page` at `size`, as drawn (for tests and the gallery).
    QImage render(OnboardingPage page, const QSize& size, double devicePixelRatio);

    // Where the panel of `page` draws its parts at `size`: the backdrop covering the panel (its
    // overflow cut), the brand row at the top, the tagline over the closing line at the bottom, and
    // the mascot between them, clear of both.
    struct Parts {
        QRectF backdrop;
        QRectF brand;
        QRectF mascot;
        QRectF tagline;
        QRectF closing;
        // Where the tagline and the closing line leave a space between two words.
        std::vector<QRectF> wordGaps;
    };
    Parts partsAt(OnboardingPage page, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QImage& picture(OnboardingPage page);

    ViewEnvironment environment_;
    OnboardingArtworkCache& cache_;
    MotionValues* motion_;
    OnboardingPage page_ = OnboardingPage::welcome;
    std::optional<OnboardingPage> leaving_;
    double cornerRadius_ = 0;
    // The drawn panels of the pages shown at the current size.
    std::optional<std::pair<OnboardingPage, QImage>> current_;
    std::optional<std::pair<OnboardingPage, QImage>> previous_;
};
