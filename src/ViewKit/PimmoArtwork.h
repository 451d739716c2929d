#pragma once
// The mascot picture. The artwork is the resource ":/mascot/LavenderOrbitPimmo.svg", read once
// per process the first time a mascot is drawn; when it is missing or unreadable it is not looked
// for again, and every mascot shows the symbol "circle.hexagongrid.fill" in Theme.accent
// instead. Either picture is scaled to fit a square frame keeping its aspect ratio, centred.
// Rendered pictures are cached per pixel size (and, for the symbol, colour).
// GUI thread only.

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QSvgRenderer;

class PimmoArtwork {
public:
    static constexpr const char* kResourcePath = ":/mascot/LavenderOrbitPimmo.svg";

    // The application's artwork, loaded on first use and kept for the rest of the process.
    static const PimmoArtwork& shared();
    // Artwork read from `path`; not available when the file is missing or not a picture.
    static PimmoArtwork load(const QString& path);

    bool isAvailable() const { return renderer_ != nullptr; }

    // The picture fitted into `frame`, centred, at the painter's device pixel ratio.
    void paint(QPainter& painter, const QRectF& frame) const;
    // The picture fitted into a transparent square of `side` logical pixels at `ratio`. The
    // same size, ratio and appearance give the same image (same cache key) again.
    QImage image(double side, double ratio) const;

private:
    PimmoArtwork();

    std::shared_ptr<QSvgRenderer> renderer_;
    std::shared_ptr<QHash<QString, QImage>> pictures_;
};
