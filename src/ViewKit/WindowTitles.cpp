#include "ViewKit/WindowTitles.h"

namespace WindowTitles {

QString named(const QString& name) {
    const QString application = QString::fromLatin1(kApplication);
    return name.isEmpty() ? application : name + QStringLiteral(" \u2014 ") + application;
}

}  // namespace WindowTitles
