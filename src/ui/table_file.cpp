#include "ui/table_file.h"

#include <QFile>
#include <QSaveFile>

namespace pagerprog {

TableFileResult read_table_file(const QString& path, PagerImage& image) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {false, 0, file.errorString()};
    const QByteArray head = file.read(kImageSize);
    if (head.isEmpty() && file.error() != QFileDevice::NoError) return {false, 0, file.errorString()};
    for (int i = 0; i < head.size(); ++i) image[i] = static_cast<std::uint8_t>(head[i]);
    return {true, static_cast<int>(head.size()), {}};
}

TableFileResult write_table_file(const QString& path, const PagerImage& image, int band_position,
                                 std::uint8_t pll_mutl) {
    QByteArray bytes(reinterpret_cast<const char*>(image.bytes().data()), kImageSize);
    // An unchosen band list is saved as 255, the byte value of position -1.
    bytes.append(static_cast<char>(static_cast<std::uint8_t>(band_position)));
    bytes.append(static_cast<char>(pll_mutl));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {false, 0, file.errorString()};
    // Push the bytes out and look at what actually reached the disk before the
    // rename: a disk that fills up can take part of a buffered write and still
    // let the file be committed.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return {false, 0, why.isEmpty() ? QStringLiteral("short write") : why};
    }
    if (!file.commit()) return {false, 0, file.errorString()};
    return {true, 0, {}};
}

}  // namespace pagerprog
