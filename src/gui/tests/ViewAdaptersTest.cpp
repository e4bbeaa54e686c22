// The picture formats on Qt's readers: chosen by the blob's first bytes,
// read, written back unchanged, refused when truncated or malformed, and
// the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <sstream>
#include <string>
#include <vector>

#include "binding/KernViewerPack.h"
#include "gui/platform/QtViewAdapters.h"
#include "gui/tests/BoundControlSpace.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

class ViewAdapters : public BoundControlSpace {
protected:
    // Joins one controller and one follower, as an image control would, without a widget. The
    // follower keeps a pointer to the controller, so the controller is declared first and outlives
    // it.
    struct Image {
        TKernViewerFollowerController controller{nullptr, "frm.img"};
        TKernFollower follower;
        Image(const void* owner, TKernElement* element, const std::string& expression) : follower(owner, &controller) {
            // The expression has to stand before the element is set, as it says which member of
            // the element is shown.
            controller.SetExpression(expression);
            follower.SetElement(element);
        }
        // The adapter is picked from the value the follower has fetched, so the tests run a round
        // of the event loop before they ask.
        TKernAbstractViewAdapter* Viewer() { return controller.GetViewer(&follower); }
    };
    // Writes the bytes straight into the blob, past any adapter, so damaged pictures can be put in
    // as well.
    TKernObject* KarteWith(const std::string& bytes, const char* blob = "foto") {
        TKernObject* karte = NewKarte("Karte");
        Member<TBABlob>(karte, blob)->SetStringRepresentation(1, bytes);
        return karte;
    }
};

TEST_F(ViewAdapters, TheFirstBytesPickTheFormatAndAShortBlobGetsAClearedPngAdapter) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* adapter;
        int width;
    };
    // The last two cases are too short to name a format: FF D8 begins a JPEG, but two bytes are
    // not enough to choose its adapter. A width of 0 marks the cases that must come out empty.
    const std::vector<Case> cases = {
        {"bitmap", PictureBytes("BMP"), "TKernViewBitmapAdapter", 200},
        {"jpeg", PictureBytes("JPEG"), "TKernViewJPEGAdapter", 200},
        {"png", PictureBytes("PNG"), "TKernViewPNGAdapter", 200},
        {"one byte", "B", "TKernViewPNGAdapter", 0},
        {"two bytes", "\xFF\xD8", "TKernViewPNGAdapter", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(&form, KarteWith(c.bytes), "foto");
        EventLoopRound();
        ASSERT_NE(image.Viewer(), nullptr);
        EXPECT_EQ(image.Viewer()->ClassName(), c.adapter);
        EXPECT_EQ(image.Viewer()->Width(), c.width);
        EXPECT_EQ(image.Viewer()->IsEmpty(), c.width == 0);
        EXPECT_FALSE(image.Viewer()->IsModified());
        // Saved again byte for byte while unchanged.
        std::ostringstream saved;
        image.Viewer()->SaveToStream(saved);
        // An unchanged picture is not encoded again, which for a JPEG would alter the bytes. The
        // short blobs leave nothing to save, since their adapter was cleared.
        EXPECT_EQ(saved.str(), c.width ? c.bytes : std::string());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewAdapters, ATruncatedOrMalformedPictureShowsThePlaceholder) {
    const std::string png = PictureBytes("PNG"), jpeg = PictureBytes("JPEG"), bmp = PictureBytes("BMP");
    // Each case still begins like its format, so an adapter is chosen and only the reading fails.
    // In the bitmap with a huge size the two letters and 16 zeros fill 18 bytes; there the header
    // holds width and height, each read as 2147483647.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"png cut after the signature", png.substr(0, 12)},
        {"png cut in the data", png.substr(0, png.size() / 2)},
        {"jpeg cut in the header", jpeg.substr(0, 40)},
        {"bitmap cut in the header", bmp.substr(0, 20)},
        {"bitmap with a huge size", std::string("BM") + std::string(16, '\0') + "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F" +
                                        std::string(40, '\x01')},
        {"png signature and noise", std::string("\x89PNG\r\n\x1A\n") + std::string(64, '\x7F')},
        {"jpeg marker and noise", std::string("\xFF\xD8\xFF") + std::string(64, '\x00')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Image image(&form, KarteWith(bytes), "foto");
        EventLoopRound();
        // The placeholder is an adapter of its own class, so a damaged picture can be told from an
        // empty one, which gets a cleared PNG adapter.
        EXPECT_NE(dynamic_cast<TKernAccessDeniedViewAdapter*>(image.Viewer()), nullptr);
    }
    // A picture that cannot be read is a matter of display and must not come up as an error in the
    // event loop.
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewAdapters, FilesAreTakenByTheirExtensionAndTheFiltersNameTheFormats) {
    const TKernViewAdapterClass& jpeg = TKernViewJPEGAdapter::Class();
    const TKernViewAdapterClass& png = TKernViewPNGAdapter::Class();
    const TKernViewAdapterClass& bitmap = TKernViewBitmapAdapter::Class();
    // The extension is compared without regard to case.
    EXPECT_TRUE(jpeg.CanLoadFromFile("photo.JPEG"));
    EXPECT_FALSE(png.CanLoadFromFile("photo.JPEG"));
    EXPECT_TRUE(jpeg.CanLoadFromFile("/tmp/a.b/photo.jpg"));
    // Only the end of the file name counts, not a folder that happens to be called a.jpg.
    EXPECT_FALSE(jpeg.CanLoadFromFile("/tmp/a.jpg/photo"));
    EXPECT_TRUE(bitmap.CanLoadFromFile("SCAN.Bmp"));
    EXPECT_EQ(bitmap.FileFilter(), "Bitmap image (*.bmp)|*.bmp");
    EXPECT_EQ(jpeg.FileFilter(), "JPEG image (*.jpg,*.jpeg)|*.jpg;*.jpeg");
    EXPECT_EQ(png.FileFilter(), "PNG image (*.png)|*.png");
    EXPECT_EQ(jpeg.DefaultExtension(), "jpg");
    // Asserted, because the next lines use fixed indexes. The order is that in which the formats
    // are offered, the bitmap first and PNG last.
    ASSERT_EQ(ViewAdapterCount(), 3);
    EXPECT_EQ(ViewAdapterClass(0), &bitmap);
    EXPECT_EQ(ViewAdapterClass(2), &png);
}

TEST_F(ViewAdapters, SavingAJpegIntoABitmapMemberIsRefused) {
    // The member "scan" accepts bitmaps only, unlike "foto", which takes all three formats above.
    TKernObject* karte = KarteWith(PictureBytes("BMP"), "scan");
    const std::string before = Member<TBABlob>(karte, "scan")->GetStringRepresentation(1);
    Image image(&form, karte, "scan");
    EventLoopRound();
    auto jpeg = TKernViewJPEGAdapter::Class().Create();
    std::istringstream bytes(PictureBytes("JPEG"));
    jpeg->LoadFromStream(bytes);
    // Hands the new adapter over to the follower as an edit by the user would. Nothing is written
    // yet, so the refusal comes only with Apply.
    image.controller.MayHaveChanged(std::move(jpeg), &image.follower);
    EXPECT_EQ(MessageOf<EKern>([&] { image.follower.Apply(); }),
              "TBABlobImageBMP.SetStringRepresentation: Can not assign a 'image/jpeg' to a 'image/bitmap'");
    // The refused write has left the old bitmap as it was.
    EXPECT_EQ(Member<TBABlob>(karte, "scan")->GetStringRepresentation(1), before);
}

// A bitmap of 32 bits a pixel with the sides of its header and that many
// bytes of pixels; a negative height stores the rows top down.
std::string Bitmap(int32_t width, int32_t height, size_t pixelBytes) {
    std::string bytes = "BM";
    // Appends the lowest count bytes of the value, lowest byte first, as the bitmap format wants
    // it: 40 in four bytes becomes 28 00 00 00.
    auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The pixels begin at 54, after 14 bytes of file header and 40 bytes of picture header.
    put(static_cast<uint32_t>(54 + pixelBytes), 4), put(0, 4), put(54, 4);  // file size, reserved, pixels at
    // A negative height is kept bit by bit in the cast: -2 is written as FE FF FF FF and read back
    // as -2.
    put(40, 4), put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4);
    put(1, 2), put(32, 2), put(0, 4), put(0, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    return bytes + std::string(pixelBytes, '\x40');
}

TEST_F(ViewAdapters, APictureWithASideBeyondTheBoundIsRefusedBeforeItIsDecodedWhateverTheSidesSign) {
    // One side beyond the bound is enough, be it the width or the height. The message names the
    // height without its sign, so -20000 appears as 20000.
    const struct {
        int32_t Width, Height;
        const char* Refused;  // empty: read
    } cases[] = {
        {700, -20000, "Picture of 700 x 20000 pixels refused"},
        {20000, -2, "Picture of 20000 x 2 pixels refused"},
        {700, 20000, "Picture of 700 x 20000 pixels refused"},
        {3, -2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        auto bitmap = TKernViewBitmapAdapter::Class().Create();
        // 55 bytes for those beyond the bound (they would decode to 53 MB).
        std::istringstream bytes(Bitmap(c.Width, c.Height, *c.Refused ? 1 : 24));
        if (*c.Refused) {
            // The one byte of pixels could not be decoded, so getting this message, and not one
            // about broken data, shows that the sides are checked from the header alone.
            EXPECT_EQ(MessageOf([&] { bitmap->LoadFromStream(bytes); }),
                      std::string("TKernViewBitmapAdapter.LoadFromStream: ") + c.Refused);
            EXPECT_TRUE(bitmap->IsEmpty());
        } else {
            // 3 x 2 pixels of 4 bytes make the 24 bytes passed above. The height of -2 only turns
            // the order of the rows and is reported as 2.
            bitmap->LoadFromStream(bytes);
            EXPECT_EQ(bitmap->Width(), 3);
            EXPECT_EQ(bitmap->Height(), 2);
        }
    }
}

TEST_F(ViewAdapters, EveryFormatPastesAnImageOfTheClipboardAndCopiesItsOwn) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text is on the clipboard first, to show that no adapter offers to paste when there is no
    // picture.
    clipboard->setText("kein Bild");
    for (int i = 0; i < ViewAdapterCount(); ++i)
        EXPECT_FALSE(ViewAdapterClass(i)->Create()->CanPasteFromClipboard("image/*"));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    clipboard->setImage(picture);
    for (int i = 0; i < ViewAdapterCount(); ++i) {
        auto adapter = ViewAdapterClass(i)->Create();
        SCOPED_TRACE(adapter->ClassName());
        EXPECT_TRUE(adapter->CanPasteFromClipboard("image/*"));
        EXPECT_TRUE(adapter->CanPasteFromClipboard(""));
        // Asked for one exact type, only the adapter of that format agrees, while the wildcard
        // suits all of them.
        EXPECT_EQ(adapter->CanPasteFromClipboard("image/png"), adapter->ClassName() == std::string("TKernViewPNGAdapter"));
        adapter->PasteFromClipboard();
        EXPECT_EQ(adapter->Width(), 30);
        // There are no original bytes to write back, so a pasted picture counts as changed and has
        // to be encoded when it is saved.
        EXPECT_TRUE(adapter->IsModified());
        // A pasted picture is written in the adapter's own format.
        std::ostringstream saved;
        adapter->SaveToStream(saved);
        std::istringstream again(saved.str());
        // The saved bytes are recognised by their beginning, as a stored blob would be, and must
        // lead back to the same adapter.
        EXPECT_EQ(AdapterForStream(again)->ClassName(), adapter->ClassName());
    }
    // Clears away the pasted picture, so that the width of 7 at the end can only come from the
    // copy.
    clipboard->clear();
    auto png = TKernViewPNGAdapter::Class().Create();
    std::istringstream bytes(PictureBytes("PNG", 7, 5));
    png->LoadFromStream(bytes);
    png->CopyToClipboard();
    EXPECT_EQ(clipboard->image().width(), 7);
}

}  // namespace
}  // namespace kalmor::test
