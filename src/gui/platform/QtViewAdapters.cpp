/*
 * Turns picture streams into QImages and back, and paints them, for three formats that differ only
 * in a constant record. The static Class() of an adapter hands out one lasting class object, which
 * judges headers and file names and creates adapters. The shared adapter base reaches its format
 * through AdapterClass() and keeps picture, read bytes and modified flag in step: loading sets all
 * three together, a new picture drops the bytes, and saving chooses between stored bytes and a
 * fresh encoding. Drawing passes through TQtViewCanvas to its QPainter.
 */
#include "gui/platform/QtViewAdapters.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "base/Exception.h"
#include "base/Text.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// These records must outlive the class objects, because TQtPictureClass keeps a reference and no
// copy. ContentType has to be lower case, as CanPasteFromClipboard compares it with a lowered
// string. Signature is read as a C string, so a zero byte in it would end it early.
const TQtPictureFormat kBitmapFormat{"TKernViewBitmapAdapter", "BMP", "BM", "image/bitmap", "Bitmap image", "bmp",
                                     "%s (*.bmp)|*.bmp", {"bmp"}};
const TQtPictureFormat kJpegFormat{"TKernViewJPEGAdapter", "JPEG", "\xFF\xD8", "image/jpeg", "JPEG image", "jpg",
                                   "%s (*.jpg,*.jpeg)|*.jpg;*.jpeg", {"jpg", "jpeg"}};
const TQtPictureFormat kPngFormat{"TKernViewPNGAdapter", "PNG", "\x89PNG", "image/png", "PNG image", "png",
                                  "%s (*.png)|*.png", {"png"}};

// Binds a format record to the adapter type made for it; the inherited constructor takes the
// record.
template <class TAdapter>
class TQtClassOf : public TQtPictureClass {
public:
    using TQtPictureClass::TQtPictureClass;
    std::unique_ptr<TKernAbstractViewAdapter> Create() const override { return std::make_unique<TAdapter>(); }
};

// The cast gives nullptr both without an application and with one that has no GUI, so callers test
// the result before they use the clipboard.
QClipboard* Clipboard() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

void EnsureImageViewAdapters() {
    RegisterViewAdapter(&TKernViewBitmapAdapter::Class());
    RegisterViewAdapter(&TKernViewJPEGAdapter::Class());
    RegisterViewAdapter(&TKernViewPNGAdapter::Class());
}

// ------------------------------------------------------------------- canvas

void TQtViewCanvas::SetFont(const TFontSpec& font) {
    painter_.setFont(ToQFont(font));
    // QPainter draws text in the pen's colour, not the brush's.
    painter_.setPen(FontColor(font));
}

int TQtViewCanvas::TextWidth(const std::string& text) { return painter_.fontMetrics().horizontalAdvance(ToQString(text)); }

// The height of one line of the current font, whatever the text holds, so an empty string still
// has a height.
int TQtViewCanvas::TextHeight(const std::string&) { return painter_.fontMetrics().height(); }

void TQtViewCanvas::TextRect(const TKernRect& clip, int x, int y, const std::string& text) {
    painter_.save();
    painter_.setClipRect(ToQRect(clip));
    // drawText wants the baseline while y is the top of the line: with y = 10 and an ascent of 12
    // the baseline is 22. The save and restore around it keep the clip from reaching later
    // drawing.
    painter_.drawText(QPoint(x, y + painter_.fontMetrics().ascent()), ToQString(text));
    painter_.restore();
}

// -------------------------------------------------------------------- class

TQtPictureClass::TQtPictureClass(const TQtPictureFormat& format)
    : TKernViewAdapterClass(format.ClassName), format_(format) {}

bool TQtPictureClass::CanReadContent(const std::string& header) const {
    // rfind from position 0 can match only at the very start, so a header shorter than the
    // signature fails without a length test.
    return header.rfind(format_.Signature, 0) == 0;
}

// For PNG this gives "PNG image (*.png)|*.png". The namespace is spelled out because the member
// Format() hides the function of that name.
std::string TQtPictureClass::FileFilter() const { return kalmor::Format(format_.FilterPattern, {Description()}); }

bool TQtPictureClass::CanLoadFromFile(const std::string& fileName) const {
    const std::string::size_type dot = fileName.find_last_of('.');
    if (dot == std::string::npos) return false;
    // A dot before the last separator belongs to a directory: in "scans.old/photo" the dot is at 5
    // and the slash at 9, so there is no extension.
    const std::string::size_type slash = fileName.find_last_of("/\\");
    if (slash != std::string::npos && slash > dot) return false;
    const std::string extension = fileName.substr(dot + 1);
    for (const std::string& known : format_.Extensions)
        if (text::SameText(extension, known)) return true;
    return false;
}

const TQtPictureClass& TKernViewBitmapAdapter::Class() {
    static const TQtClassOf<TKernViewBitmapAdapter> instance(kBitmapFormat);
    return instance;
}

const TQtPictureClass& TKernViewJPEGAdapter::Class() {
    static const TQtClassOf<TKernViewJPEGAdapter> instance(kJpegFormat);
    return instance;
}

const TQtPictureClass& TKernViewPNGAdapter::Class() {
    static const TQtClassOf<TKernViewPNGAdapter> instance(kPngFormat);
    return instance;
}

// ------------------------------------------------------------------ adapter

bool TKernQtPictureAdapter::IsEmpty() { return !picture_ || picture_->isNull(); }

void TKernQtPictureAdapter::Clear() {
    picture_.reset();
    bytes_.clear();
    modified_ = false;
}

std::string TKernQtPictureAdapter::ContentType() { return IsEmpty() ? std::string() : Format().ContentType; }

void TKernQtPictureAdapter::SetPicture(const QImage& picture) {
    // Dropping the bytes together with setting the flag makes the next SaveToStream encode this
    // picture instead of writing the old data.
    picture_ = std::make_unique<QImage>(picture);
    bytes_.clear();
    modified_ = true;
}

void TKernQtPictureAdapter::CopyToClipboard() {
    if (IsEmpty()) return;
    if (QClipboard* clipboard = Clipboard()) clipboard->setImage(*picture_);
}

bool TKernQtPictureAdapter::CanPasteFromClipboard(const std::string& contentType) {
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage()) return false;
    const std::string wanted = text::LowerCase(contentType);
    return wanted.empty() || wanted == "image/*" || wanted == Format().ContentType;
}

void TKernQtPictureAdapter::PasteFromClipboard() {
    QClipboard* clipboard = Clipboard();
    if (!clipboard) return;
    const QImage image = clipboard->image();
    // A clipboard without a usable image leaves the current picture and its modified flag alone.
    if (!image.isNull()) SetPicture(image);
}

void TKernQtPictureAdapter::LoadFromStream(std::istream& stream) {
    std::string bytes;
    char chunk[65536];
    // The last, partly filled read fails but still has a gcount above zero, so its bytes are taken
    // before the loop ends.
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(stream.gcount()));
        // Checked after each chunk, so at most one chunk beyond the limit is ever held. Exactly
        // kMaxPictureBytes still passes.
        if (bytes.size() > kMaxPictureBytes)
            throw Exception(kalmor::Format("%s.LoadFromStream: Picture larger than %d bytes",
                                           {AdapterClass().Name(), static_cast<int>(kMaxPictureBytes)}));
    }
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, Format().QtFormat);
    reader.setDecideFormatFromContent(false);
    // The sides as the header gives them, whatever their sign: a bitmap
    // stored top down has a negative height.
    const QSize size = reader.size();
    // Widening before abs matters, since the lowest int has no positive counterpart in int. An
    // unknown size is -1 x -1, counts as 1 x 1 here and is left for read() to judge.
    const int64_t width = std::abs(static_cast<int64_t>(size.width()));
    const int64_t height = std::abs(static_cast<int64_t>(size.height()));
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        throw Exception(kalmor::Format("%s.LoadFromStream: Picture of %d x %d pixels refused",
                                       {AdapterClass().Name(), width, height}));
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(kalmor::Format("%s.LoadFromStream: %s", {AdapterClass().Name(), FromQString(reader.errorString())}));
    // The members change only after decoding succeeded, so a throw above leaves the former
    // picture, bytes and flag intact.
    picture_ = std::make_unique<QImage>(std::move(image));
    bytes_ = std::move(bytes);
    modified_ = false;
}

void TKernQtPictureAdapter::SaveToStream(std::ostream& stream) {
    if (IsEmpty()) return;
    // Writing back the bytes as read avoids a second encoding, which for JPEG would lose quality
    // on each load and save.
    if (!modified_ && !bytes_.empty()) {
        stream.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        return;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, Format().QtFormat);
    if (!writer.write(*picture_))
        throw Exception(kalmor::Format("%s.SaveToStream: %s", {AdapterClass().Name(), FromQString(writer.errorString())}));
    stream.write(data.constData(), static_cast<std::streamsize>(data.size()));
}

void TKernQtPictureAdapter::DrawViewer(IViewCanvas& canvas, const TKernRect& rect) {
    // Painting needs the QPainter, so another kind of canvas gets nothing drawn. The picture is
    // stretched to the whole rectangle without keeping its proportions.
    auto* qt = dynamic_cast<TQtViewCanvas*>(&canvas);
    if (!qt || IsEmpty()) return;
    qt->Painter().drawImage(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), *picture_);
}

}  // namespace kalmor
