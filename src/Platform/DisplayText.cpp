#include "Platform/DisplayText.h"

#include <QStringDecoder>

namespace DisplayText {

QString fromBytes(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace DisplayText
