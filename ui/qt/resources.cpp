#include "ui/resources.h"

#include "icons.h"

#include <QImage>
#include <QPixmap>
#include <QResource>
#include <map>

BOOL LoadString(std::wstring& text, UINT id) {
    const wchar_t* found = FindStringResource(id);
    text = found != nullptr ? found : L"";
    return found != nullptr;
}

HICON AfxLoadIcon(UINT id) {
    static std::map<UINT, IconResource> loaded; // dialog thread only
    if (auto it = loaded.find(id); it != loaded.end())
        return &it->second;
    const IconPixels* pixels = FindIconResource(id);
    if (pixels == nullptr)
        return nullptr;
    const QResource resource(QString::fromUtf8(pixels->path));
    // An uncompressed resource is read where it lies; the pixmap takes its own copy.
    const QByteArray bytes = resource.uncompressedData();
    if (bytes.size() != qsizetype(pixels->width) * pixels->height * 4)
        return nullptr;
    const QImage image(reinterpret_cast<const uchar*>(bytes.constData()), pixels->width,
                       pixels->height, QImage::Format_RGBA8888);
    return &loaded.emplace(id, IconResource{QIcon(QPixmap::fromImage(image))}).first->second;
}
