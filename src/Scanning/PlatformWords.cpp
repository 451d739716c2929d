/*
 * Converts by explicit length, since a string view need not be null-terminated.
 */
#include "Scanning/PlatformWords.h"

#include <QString>

namespace PlatformWords {

QString text(std::string_view words) {
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

}  // namespace PlatformWords
