#pragma once
// File names between Qt's text and the bytes src/files/ opens, one rule for
// every program: on POSIX systems the name's bytes exactly, whatever they
// are (files/file_name_text.h); on Windows, as Qt hands names to the
// system's ANSI calls.

#include <QFile>
#include <QString>

#include <string>
#include <string_view>

#include "files/file_name_text.h"

namespace pagerprog {

inline QString text_of_native_name(std::string_view bytes) {
#ifdef _WIN32
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
#else
    return QString::fromStdU16String(text_of_name_bytes(bytes));
#endif
}

inline std::string native_name_of_text(const QString& text) {
#ifdef _WIN32
    return QFile::encodeName(text).toStdString();
#else
    return name_bytes_of_text(text.toStdU16String());
#endif
}

}  // namespace pagerprog
