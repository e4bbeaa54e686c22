#pragma once
// The picture formats of the viewer pack (binding/KernViewerPack.h) on Qt's
// image readers: bitmap ("BM"), JPEG (0xFF 0xD8) and PNG (0x89 "PNG"), each
// an adapter that owns one QImage and the bytes it was read from (saved
// again unchanged until the picture changes), and TQtViewCanvas, the
// IViewCanvas over a QPainter that adapters draw on.
//
// Picture data are outside input: a stream of more than 64 MiB or a
// picture of more than 16384 pixels a side is refused before it is decoded,
// each reader reads only its own format, and data that do not decode raise
// (the viewer renderer shows the placeholder then). The clipboard is
// QGuiApplication's; pasting takes its image.
//
// EnsureImageViewAdapters registers the three classes in that order (the
// image control calls it; registering again changes nothing).
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernViewerPack.h"

class QPainter;

namespace kalmor {

void EnsureImageViewAdapters();

inline constexpr std::size_t kMaxPictureBytes = 64u * 1024u * 1024u;
inline constexpr int kMaxPictureSide = 16384;

class TQtViewCanvas : public IViewCanvas {
public:
    explicit TQtViewCanvas(QPainter& painter) : painter_(painter) {}
    QPainter& Painter() { return painter_; }
    void SetFont(const TFontSpec& font) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void TextRect(const TKernRect& clip, int x, int y, const std::string& text) override;

private:
    QPainter& painter_;
};

// What tells one format from the others.
struct TQtPictureFormat {
    const char* ClassName;
    const char* QtFormat;      // the reader's and writer's format
    const char* Signature;     // the first bytes
    const char* ContentType;
    const char* Description;
    const char* Extension;     // the default one
    const char* FilterPattern;
    std::vector<std::string> Extensions;
};

class TQtPictureClass : public TKernViewAdapterClass {
public:
    explicit TQtPictureClass(const TQtPictureFormat& format);
    const TQtPictureFormat& Format() const { return format_; }
    bool CanReadContent(const std::string& header) const override;
    std::string Description() const override { return format_.Description; }
    std::string DefaultExtension() const override { return format_.Extension; }
    std::string FileFilter() const override;
    bool CanLoadFromFile(const std::string& fileName) const override;

private:
    const TQtPictureFormat& format_;
};

class TKernQtPictureAdapter : public TKernAbstractViewAdapter {
    KERN_CLASS(TKernQtPictureAdapter, TKernAbstractViewAdapter)
public:
    bool IsEmpty() override;
    void Clear() override;
    bool IsModified() override { return picture_ && modified_; }
    std::string ContentType() override;
    void CopyToClipboard() override;
    bool CanPasteFromClipboard(const std::string& contentType) override;
    void PasteFromClipboard() override;
    void LoadFromStream(std::istream& stream) override;
    void SaveToStream(std::ostream& stream) override;
    void DrawViewer(IViewCanvas& canvas, const TKernRect& rect) override;
    intptr_t Palette() override { return 0; }
    int Width() override { return picture_ ? picture_->width() : 0; }
    int Height() override { return picture_ ? picture_->height() : 0; }
    // The picture (nullptr when none); a new one counts as a change.
    const QImage* Picture() const { return picture_.get(); }
    void SetPicture(const QImage& picture);

protected:
    const TQtPictureFormat& Format() const { return static_cast<const TQtPictureClass&>(AdapterClass()).Format(); }

private:
    std::unique_ptr<QImage> picture_;
    std::string bytes_;  // as read; empty once the picture changed
    bool modified_ = false;
};

class TKernViewBitmapAdapter : public TKernQtPictureAdapter {
    KERN_CLASS(TKernViewBitmapAdapter, TKernQtPictureAdapter)
public:
    static const TQtPictureClass& Class();
    const TKernViewAdapterClass& AdapterClass() const override { return Class(); }
};

class TKernViewJPEGAdapter : public TKernQtPictureAdapter {
    KERN_CLASS(TKernViewJPEGAdapter, TKernQtPictureAdapter)
public:
    static const TQtPictureClass& Class();
    const TKernViewAdapterClass& AdapterClass() const override { return Class(); }
};

class TKernViewPNGAdapter : public TKernQtPictureAdapter {
    KERN_CLASS(TKernViewPNGAdapter, TKernQtPictureAdapter)
public:
    static const TQtPictureClass& Class();
    const TKernViewAdapterClass& AdapterClass() const override { return Class(); }
};

}  // namespace kalmor
