#include "MainWindow/StatusViews/MetricCardRules.h"

#include <cmath>

namespace MetricCardRules {

QString percentText(double fraction) {
    if (fraction == 0) return QStringLiteral("0%");
    if (fraction < 0.01) return QStringLiteral("<1%");
    return QString::number(static_cast<long long>(std::round(fraction * 100))) + QLatin1Char('%');
}

double badgeScale(bool animateReveal, const QString& value) {
    return animateReveal && value == QStringLiteral("\u2014") ? 0.88 : 1.0;
}

double orbitAngle(bool hovering, bool reduceMotion) {
    return hovering && !reduceMotion ? 26.0 : -24.0;
}

double satelliteOpacity(std::optional<double> fraction) {
    return fraction && *fraction != 0 ? 1.0 : 0.0;
}

}  // namespace MetricCardRules
