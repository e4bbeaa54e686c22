/*
 * Checks how a viewer follower turns the bytes of a blob member into a picture adapter, and how a
 * handed picture gets back into the blob. Fake adapter classes, told apart by their leading bytes,
 * are registered before each test. Display runs through Pass(), after which a test reads the
 * viewer or the collected errors. The way back runs through MayHaveChanged, which marks the
 * follower Dirty, and then Apply, which writes the blob or raises. Other tests cover the
 * placeholder, the blob types bound to one content type, and when a picture counts as changed.
 */
#include "binding/KernViewerPack.h"

#include <gtest/gtest.h>

#include <functional>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "binding/KernImageBlobs.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/PictureSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using State = TKernFollowerState;

// A picture format by its signature: it reads every byte and refuses
// content that holds "broken".
class TFakeAdapter : public TKernAbstractViewAdapter {
    KERN_CLASS(TFakeAdapter, TKernAbstractViewAdapter)
public:
    TFakeAdapter(const TKernViewAdapterClass& cls, std::string contentType)
        : class_(cls), contentType_(std::move(contentType)) {}
    const TKernViewAdapterClass& AdapterClass() const override { return class_; }
    bool IsEmpty() override { return bytes.empty(); }
    void Clear() override {
        bytes.clear();
        cleared = true;
    }
    bool IsModified() override { return modified; }
    std::string ContentType() override { return IsEmpty() ? std::string() : contentType_; }
    void CopyToClipboard() override {}
    bool CanPasteFromClipboard(const std::string&) override { return false; }
    void PasteFromClipboard() override {}
    // Replaces the old content with the raw rest of the stream, zero bytes and white space
    // included. The check comes after the assignment, so the refused bytes are still held when the
    // exception leaves.
    void LoadFromStream(std::istream& stream) override {
        bytes.assign(std::istreambuf_iterator<char>(stream), {});
        if (bytes.find("broken") != std::string::npos) throw Exception("unreadable picture");
    }
    void SaveToStream(std::ostream& stream) override { stream << bytes; }
    void DrawViewer(IViewCanvas&, const TKernRect&) override {}
    intptr_t Palette() override { return 0; }
    int Width() override { return 1; }
    int Height() override { return 1; }

    std::string bytes;
    bool cleared = false;
    bool modified = false;

private:
    // Held by reference, so the class object must outlive its adapters; the constants at namespace
    // scope below do.
    const TKernViewAdapterClass& class_;
    std::string contentType_;
};

// Pairs a signature with a content type and hands itself to each adapter it creates, so a test can
// tell from AdapterClass().Name() which class was picked.
class TFakeClass : public TKernViewAdapterClass {
public:
    TFakeClass(std::string name, std::string signature, std::string contentType)
        : TKernViewAdapterClass(std::move(name)), signature_(std::move(signature)), contentType_(std::move(contentType)) {}
    // rfind with start position 0 can match only at the very front, which makes this a prefix
    // test: "BM6" passes for "BM", while "B" and "xBM" do not.
    bool CanReadContent(const std::string& header) const override { return header.rfind(signature_, 0) == 0; }
    std::unique_ptr<TKernAbstractViewAdapter> Create() const override {
        return std::make_unique<TFakeAdapter>(*this, contentType_);
    }

private:
    std::string signature_;
    std::string contentType_;
};

const TFakeClass kBitmap("Bitmap", "BM", "image/bitmap");
const TFakeClass kJpeg("Jpeg", "\xFF\xD8", "image/jpeg");
const TFakeClass kPng("Png", "\x89PNG", "image/png");

class ViewerPack : public PictureSpace {
protected:
    void SetUp() override {
        PictureSpace::SetUp();
        for (const TKernViewAdapterClass* cls : {static_cast<const TKernViewAdapterClass*>(&kBitmap), 
                                                 static_cast<const TKernViewAdapterClass*>(&kJpeg),
                                                 static_cast<const TKernViewAdapterClass*>(&kPng)})
            RegisterViewAdapter(cls);
    }
    // Ties one follower to one element through its own controller. The controller is declared
    // first because the follower is given its address: it is built before the follower and
    // destroyed after it.
    struct Image {
        TKernViewerFollowerController controller{nullptr, "frm.img"};
        TKernFollower follower;
        Image(const void* form, TKernElement* element, const std::string& expression) : follower(form, &controller) {
            controller.SetExpression(expression);
            follower.SetElement(element);
        }
        TKernAbstractViewAdapter* Viewer() { return controller.GetViewer(&follower); }
        // Gives null both when there is no viewer and when the viewer is the placeholder, so tests
        // assert on it before they look at the fake's fields.
        TFakeAdapter* Fake() { return dynamic_cast<TFakeAdapter*>(Viewer()); }
    };
    TBABlob* Blob(TKernObject* karte, const char* name = "foto") { return Member<TBABlob>(karte, name); }
    TKernObject* KarteWith(const std::string& bytes, const char* blob = "foto") {
        TKernObject* karte = NewKarte("Karte");
        Blob(karte, blob)->SetStringRepresentation(1, bytes);
        return karte;
    }
    // Builds a picture as a user would hand it over. The bytes are set directly, not through
    // LoadFromStream, so "broken" would not be refused here and the cleared and modified flags
    // stay false. The static_cast holds because TFakeClass::Create makes nothing but TFakeAdapter
    // objects.
    static std::unique_ptr<TFakeAdapter> Picture(const TFakeClass& cls, const std::string& bytes) {
        auto adapter = std::unique_ptr<TFakeAdapter>(static_cast<TFakeAdapter*>(cls.Create().release()));
        adapter->bytes = bytes;
        return adapter;
    }
    // Only its address is used, as the form that the followers belong to; the value is never read
    // here.
    int form = 0;
};

// Records what the placeholder draws.
class RecordingCanvas : public IViewCanvas {
public:
    void SetFont(const TFontSpec& spec) override { font = spec; }
    // The fixed text size of 14 by 28 makes the centred position in the placeholder test
    // computable by hand.
    int TextWidth(const std::string&) override { return 14; }
    int TextHeight(const std::string&) override { return 28; }
    void TextRect(const TKernRect& rect, int x, int y, const std::string& text) override {
        clip = rect;
        at = {x, y};
        drawn = text;
    }
    TFontSpec font;
    TKernRect clip;
    std::pair<int, int> at;
    std::string drawn;
};

}  // namespace

TEST_F(ViewerPack, TheFirstBytesPickTheAdapterAndAShortBlobGetsAClearedPngAdapter) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* adapter;  // nullptr: none
        bool cleared;
    };
    // The short rows show that length is judged before the signature: "BM" would match the bitmap
    // class, yet its two bytes give a cleared Png adapter. The last row needs the explicit length
    // 5, since a plain literal would end at the zero byte and become a second one-byte case. Its
    // five bytes are not short, and "B\0M" does not start with "BM", so no adapter is found.
    const std::vector<Case> cases = {
        {"bitmap", "BM6\x01\x02rest", "Bitmap", false},
        {"jpeg", "\xFF\xD8\xFF\xE0..", "Jpeg", false},
        {"png", "\x89PNG\r\n", "Png", false},
        {"one byte", "B", "Png", true},
        {"two bytes", "BM", "Png", true},
        {"unknown", "GIF89a", nullptr, false},
        {"cut at a zero byte", std::string("B\0M12", 5), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(&form, KarteWith(c.bytes), "foto");
        Pass();
        if (!c.adapter) {
            EXPECT_EQ(image.Viewer(), nullptr);
            continue;
        }
        ASSERT_NE(image.Fake(), nullptr);
        EXPECT_EQ(image.Viewer()->AdapterClass().Name(), c.adapter);
        EXPECT_EQ(image.Fake()->cleared, c.cleared);
        EXPECT_EQ(image.Fake()->bytes, c.cleared ? std::string() : c.bytes);
    }
    // A null blob differs from a short one: it gives no viewer at all instead of a cleared
    // adapter, and it is not an error.
    TKernObject* empty = NewKarte("leer");
    Blob(empty)->SetToNull();
    Image none(&form, empty, "foto");
    Pass();
    EXPECT_EQ(none.Viewer(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerPack, ARefusedReadAndUnreadableDataShowThePlaceholderAndAValueThatIsNoBlobRaises) {
    TKernObject* karte = KarteWith("BMpicture");
    TKernAsViewerRenderer refusing;
    std::vector<TKernElement*> asked;
    // Returning false refuses the read. The recorded values show that the renderer is asked once,
    // and about the object that owns the blob, not about the blob itself.
    refusing.OnEvaluate = [&](TKernElement* value, const std::string&, TKernIndirectElement*, TKernSubscriber*) {
        asked.push_back(value);
        return false;
    };
    Image denied(&form, karte, "foto");
    denied.controller.SetRenderer(&refusing);
    Pass();
    ASSERT_NE(dynamic_cast<TKernAccessDeniedViewAdapter*>(denied.Viewer()), nullptr);
    EXPECT_EQ(asked, std::vector<TKernElement*>{karte});
    EXPECT_EQ(denied.Viewer()->Width(), 50);
    EXPECT_EQ(denied.Viewer()->Height(), 50);

    // A truncated or malformed picture: the reader raises, the placeholder
    // shows, the stored bytes stay.
    TKernObject* broken = KarteWith("BMbroken");
    // The leading "BM" still picks the bitmap class; only then does the fake's LoadFromStream
    // throw on "broken".
    Image unreadable(&form, broken, "foto");
    Pass();
    EXPECT_NE(dynamic_cast<TKernAccessDeniedViewAdapter*>(unreadable.Viewer()), nullptr);
    EXPECT_EQ(Blob(broken)->GetStringRepresentation(1), "BMbroken");
    EXPECT_TRUE(errors.empty());

    // The expression names a string member. The failure does not leave Pass() but lands in errors,
    // with the controller's name "frm.img" as part of the component path.
    Image text(&form, karte, "name");
    Pass();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Can't get image viewer value from element (TBAString) occured when displaying component "
                         "frm.img.KernProperties");
}

TEST_F(ViewerPack, ThePlaceholderDrawsABoldHashCentredAndDoesNothingElse) {
    TKernAccessDeniedViewAdapter placeholder;
    RecordingCanvas canvas;
    placeholder.DrawViewer(canvas, {0, 0, 100, 60});
    EXPECT_EQ(canvas.drawn, "#");
    EXPECT_EQ(canvas.font.Size, 24);
    EXPECT_TRUE(canvas.font.Styles.Bold);
    EXPECT_EQ(canvas.font.Color, TColor{static_cast<int32_t>(0x80000003u)});
    // With the canvas's text size, x is (100 - 14) / 2 = 43 and y is (60 - 28) / 2 = 16.
    EXPECT_EQ(canvas.at, std::make_pair(43, 16));
    EXPECT_EQ(canvas.clip.Right, 100);
    // Centred in a rectangle that does not start at the origin as well.
    placeholder.DrawViewer(canvas, {20, 10, 120, 70});
    // The rectangle has the same size but starts at (20, 10), so the position moves to 20 + 43 =
    // 63 and 10 + 16 = 26.
    EXPECT_EQ(canvas.at, std::make_pair(63, 26));

    EXPECT_FALSE(placeholder.IsEmpty());
    EXPECT_FALSE(placeholder.IsModified());
    EXPECT_EQ(placeholder.ContentType(), "");
    EXPECT_FALSE(placeholder.CanPasteFromClipboard("image/*"));
    EXPECT_EQ(placeholder.AdapterClass().Description(), "Access denied image");
    // Each key is also the method name expected in the message, so it must match the called method
    // exactly, as must the spelling "overriden".
    for (auto [operation, call] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"CanReadContent", [&] { (void)placeholder.AdapterClass().CanReadContent("BM"); }},
             {"DefaultExtension", [&] { (void)placeholder.AdapterClass().DefaultExtension(); }},
             {"FileFilter", [&] { (void)placeholder.AdapterClass().FileFilter(); }},
             {"CanLoadFromFile", [&] { (void)placeholder.AdapterClass().CanLoadFromFile("a.png"); }}})
        EXPECT_EQ(MessageOf<EKernInternal>(call), "TKernAccessDeniedViewAdapter." + operation + " must be overriden.");
}

TEST_F(ViewerPack, AHandedPictureIsWrittenWithItsContentTypeAndNoPictureMakesTheBlobNull) {
    TKernObject* karte = NewKarte("Karte");
    Blob(karte, "foto")->SetToNull();
    Image image(&form, karte, "foto");
    Pass();
    EXPECT_EQ(image.Viewer(), nullptr);
    image.controller.MayHaveChanged(Picture(kPng, "\x89PNGdata"), &image.follower);
    EXPECT_EQ(image.follower.GetState(), State::Dirty);
    image.follower.Apply();
    // After this pass the viewer is again chosen from the stored bytes, so the Png name below
    // confirms the round trip through the blob.
    Pass();
    EXPECT_EQ(Blob(karte)->GetStringRepresentation(1), "\x89PNGdata");
    ASSERT_NE(image.Fake(), nullptr);
    EXPECT_EQ(image.Viewer()->AdapterClass().Name(), "Png");

    // A null picture is a change like any other: the follower turns Dirty, and Apply sets the blob
    // to null.
    image.controller.MayHaveChanged(nullptr, &image.follower);
    EXPECT_EQ(image.follower.GetState(), State::Dirty);
    image.follower.Apply();
    EXPECT_TRUE(Blob(karte)->IsNull());

    Image text(&form, karte, "name");
    Pass();
    // Handing over the picture succeeds even though the member is a string; Apply is what raises,
    // and here the error reaches the caller instead of being collected in errors.
    text.controller.MayHaveChanged(Picture(kPng, "\x89PNGdata"), &text.follower);
    EXPECT_EQ(MessageOf<EKern>([&] { text.follower.Apply(); }),
              "TKernAsViewerRenderer.DefaultSetAsViewer: Can't set value");
}

TEST_F(ViewerPack, APictureBlobTypeRefusesAnotherFormatAndKeepsItsBytes) {
    TKernObject* karte = KarteWith("BMold", "scan");
    Image image(&form, karte, "scan");
    Pass();
    // The "scan" member accepts image/bitmap only. The refusal leaves the old bytes in place and
    // the follower Dirty, so a fitting picture can be handed over and applied next.
    image.controller.MayHaveChanged(Picture(kJpeg, "\xFF\xD8new"), &image.follower);
    EXPECT_EQ(MessageOf<EKern>([&] { image.follower.Apply(); }),
              "TBABlobImageBMP.SetStringRepresentation: Can not assign a 'image/jpeg' to a 'image/bitmap'");
    EXPECT_EQ(Blob(karte, "scan")->GetStringRepresentation(1), "BMold");
    EXPECT_EQ(image.follower.GetState(), State::Dirty);

    image.controller.MayHaveChanged(Picture(kBitmap, "BMnew"), &image.follower);
    image.follower.Apply();
    EXPECT_EQ(Blob(karte, "scan")->GetStringRepresentation(1), "BMnew");
}

TEST_F(ViewerPack, ThePictureBlobTypesAnswerTheirContentTypeAndAcceptOnlyItOrNothing) {
    struct Case {
        const char* blob;
        const char* own;
        const char* other;
        const char* className;
    };
    for (const Case& c : std::vector<Case>{{"scan", "image/bitmap", "image/jpeg", "TBABlobImageBMP"},
                                           {"beleg", "image/jpeg", "image/bitmap", "TBABlobImageJPEG"}}) {
        SCOPED_TRACE(c.blob);
        // Representation 1 is the raw content and 2 the content type. The text "bytes" carries no
        // picture signature and is stored all the same, so the type answered below comes from the
        // blob's class, not from its content.
        TKernObject* karte = KarteWith("bytes", c.blob);
        TBABlob* blob = Blob(karte, c.blob);
        EXPECT_EQ(blob->ClassName(), c.className);
        EXPECT_EQ(blob->GetStringRepresentation(2), c.own);
        EXPECT_EQ(blob->GetStringRepresentation(1), "bytes");
        // An empty content type is accepted but does not clear anything: the blob still answers
        // its own type at the end.
        blob->SetStringRepresentation(2, "");
        blob->SetStringRepresentation(2, c.own);
        EXPECT_EQ(MessageOf<EKern>([&] { blob->SetStringRepresentation(2, c.other); }),
                  std::string(c.className) + ".SetStringRepresentation: Can not assign a '" + c.other + "' to a '" +
                      c.own + "'");
        EXPECT_EQ(blob->GetStringRepresentation(2), c.own);
    }
}

TEST_F(ViewerPack, AHandedPictureAlwaysCountsAsChangedAndTheDisplayedOneOnlyWhenModified) {
    TKernObject* karte = KarteWith("BMpicture");
    Image image(&form, karte, "foto");
    Pass();
    // The reference is kept across MayHaveChanged and Discard, so the later checks see the
    // follower's state change in place.
    auto& data = TKernViewerFollowerController::Data(&image.follower);
    EXPECT_FALSE(data.ViewerChanged);
    // With ViewerChanged false, the answer rests on the viewer's own IsModified: false at first,
    // true once the fake's flag is set, and false when there is no viewer.
    EXPECT_FALSE(DefaultViewerRenderer()->IsChanged(&data, image.Viewer(), 1, "foto"));
    image.Fake()->modified = true;
    EXPECT_TRUE(DefaultViewerRenderer()->IsChanged(&data, image.Viewer(), 1, "foto"));
    EXPECT_FALSE(DefaultViewerRenderer()->IsChanged(&data, nullptr, 1, "foto"));
    // The handed bytes equal the stored ones, yet the picture counts as changed: the contents are
    // not compared.
    image.controller.MayHaveChanged(Picture(kBitmap, "BMpicture"), &image.follower);
    EXPECT_TRUE(data.ViewerChanged);
    EXPECT_EQ(image.follower.GetState(), State::Dirty);
    // Escape: the stored picture is shown again.
    image.follower.Discard();
    Pass();
    EXPECT_FALSE(data.ViewerChanged);
    EXPECT_EQ(image.follower.GetState(), State::Current);
}
