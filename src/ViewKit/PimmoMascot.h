#pragma once
// The mascot picture at a given size: the shared artwork, or the fallback symbol, fitted into a
// `size` by `size` frame and centred. The one mascot view the other windows embed. Hidden from
// assistive technology (decoration). GUI thread only.

#include <QWidget>

class PimmoArtwork;

class PimmoMascot : public QWidget {
    Q_OBJECT
public:
    explicit PimmoMascot(double size, QWidget* parent = nullptr);
    // For tests: another artwork (it must outlive the view).
    PimmoMascot(double size, const PimmoArtwork& artwork, QWidget* parent = nullptr);

    double mascotSize() const { return size_; }
    void setMascotSize(double size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    const PimmoArtwork& artwork_;
};
