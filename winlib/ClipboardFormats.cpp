// ClipboardFormats.cpp — named formats over QClipboard's MIME data.
#include "winlib/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kelvory::winlib {

// Only ASCII 'A'..'Z' are shifted by 32 to lower case; digits, '_' and non-ASCII bytes pass
// through. So "Dsn_ClipboardFormat" and "dsn_clipboardformat" give the same MIME type.
std::string RegisterClipboardFormat(std::string_view name) {
    std::string mime = "application/x-kelvory-";
    for (char c : name) mime += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return mime;
}

void SetClipboardData(const std::string& format, const std::string& bytes) {
    auto* data = new QMimeData; // the clipboard takes it over
    // The sizes are passed explicitly, so the bytes are copied as they are, embedded zero bytes
    // included.
    data->setData(QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size())),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::optional<std::string> GetClipboardData(const std::string& format) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString mime = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
    // mimeData can be null, so it is tested before hasFormat. A missing format gives nullopt
    // rather than an empty string, so callers can tell absence from empty data.
    if (!data || !data->hasFormat(mime)) return std::nullopt;
    const QByteArray bytes = data->data(mime);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// This is the same test as GetClipboardData, without copying the bytes.
bool IsClipboardFormatAvailable(const std::string& format) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size())));
}

} // namespace kelvory::winlib
