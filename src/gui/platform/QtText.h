#pragma once
// Texts between our UTF-8 strings and Qt's QString.
#include <QString>

#include <string>

namespace kalmor {

inline QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace kalmor
