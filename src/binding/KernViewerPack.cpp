/*
 * Shows the picture held in a blob and stores an edited one back. On display, the renderer
 * evaluates the expression to a blob, matches its first bytes against the registered adapter
 * classes and lets the adapter so created load the whole content; the renderer data then own that
 * adapter. On storing, the controller hands the adapter it holds to the renderer, which streams it
 * into the target blob. Handlers assigned to the renderer can replace steps of either path. A
 * format's adapter class has to be registered before the default display path can find it.
 */
#include "binding/KernViewerPack.h"

#include <fstream>
#include <istream>
#include <sstream>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "binding/KernPackCast.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

// The list does not own these pointers. Their order matters, because it decides which class wins
// when several accept the same header.
constinit ProcessValue<std::vector<const TKernViewAdapterClass*>> adapterClasses{"binding.ViewAdapters"};
constinit ProcessValue<std::unique_ptr<TKernAsViewerRenderer>> defaultViewerRenderer{
    "binding.DefaultViewerRenderer", [] { return std::make_unique<TKernAsViewerRenderer>(); }};

// Handlers are given the element's value, not the element itself, and nullptr when there is no
// element.
TKernElement* ValueOf(TKernElement* element) { return element ? element->GetValue() : nullptr; }

// CanReadContent is left to the base, which raises, so this class must stay out of the registry:
// AdapterForStream asks each entry in turn and would raise on reaching it.
class TAccessDeniedClass : public TKernViewAdapterClass {
public:
    TAccessDeniedClass() : TKernViewAdapterClass("TKernAccessDeniedViewAdapter") {}
    std::string Description() const override { return "Access denied image"; }
    std::unique_ptr<TKernAbstractViewAdapter> Create() const override {
        return std::make_unique<TKernAccessDeniedViewAdapter>();
    }
};

}  // namespace

// ------------------------------------------------------------ adapter class

void TKernViewAdapterClass::MustBeOverriden(const char* operation) const {
    throw EKernInternal(Format("%s.%s must be overriden.", {name_, std::string(operation)}));
}

// These bodies may end without returning a value because MustBeOverriden is declared noreturn; it
// has to go on throwing.
bool TKernViewAdapterClass::CanReadContent(const std::string&) const { MustBeOverriden("CanReadContent"); }
std::string TKernViewAdapterClass::Description() const { MustBeOverriden("Description"); }
std::string TKernViewAdapterClass::DefaultExtension() const { MustBeOverriden("DefaultExtension"); }
std::string TKernViewAdapterClass::FileFilter() const { MustBeOverriden("FileFilter"); }
bool TKernViewAdapterClass::CanLoadFromFile(const std::string&) const { MustBeOverriden("CanLoadFromFile"); }

// ------------------------------------------------------------------ adapter

bool TKernAbstractViewAdapter::CanPasteFromClipboard(const std::string&) {
    throw EKernInternal(Format("%s.CanPasteFromClipboard must be overriden.", {AdapterClass().Name()}));
}

void TKernAbstractViewAdapter::LoadFromFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw Exception(Format(Translate("Cannot open file %s"), {fileName}));
    LoadFromStream(file);
}

void TKernAbstractViewAdapter::SaveToFile(const std::string& fileName) {
    // An existing file is emptied on opening, before the adapter writes its first byte.
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) throw Exception(Format(Translate("Cannot create file %s"), {fileName}));
    SaveToStream(file);
    // Closing flushes the buffered rest, so a full disk may show only here. The stream's
    // destructor would swallow that error, hence the explicit close and the second test, which
    // also catches a write that failed earlier.
    file.close();
    if (!file) throw Exception(Format(Translate("Cannot create file %s"), {fileName}));
}

// ----------------------------------------------------------------- registry

void RegisterViewAdapter(const TKernViewAdapterClass* adapterClass) {
    if (!adapterClass) return;
    // A class registered again keeps its first place, so repeating a registration does not change
    // which class wins.
    for (const TKernViewAdapterClass* known : *adapterClasses)
        if (known == adapterClass) return;
    adapterClasses->push_back(adapterClass);
}

int ViewAdapterCount() { return static_cast<int>(adapterClasses->size()); }

// An index out of range raises std::out_of_range; a negative one does too, since the cast turns it
// into a huge value.
const TKernViewAdapterClass* ViewAdapterClass(int index) { return adapterClasses->at(static_cast<size_t>(index)); }

std::unique_ptr<TKernAbstractViewAdapter> AdapterForStream(std::istream& stream) {
    char bytes[5] = {};
    stream.read(bytes, 5);
    std::string header;
    if (stream.gcount() == 5) {
        for (char byte : bytes) {
            // The header ends before the first zero byte: 'B', 'M', '6', 0, 12 gives "BM6".
            // Signatures that contain a zero therefore cannot be matched beyond it.
            if (byte == 0) break;
            header += byte;
        }
    } else {
        // Short content is treated as PNG so that an empty blob still finds an adapter, provided a
        // registered class accepts that signature. With 0 to 4 bytes in the stream this branch
        // runs.
        header = "\x89PNG";
    }
    // A short read sets the end and fail bits, which would make the caller's further reads fail;
    // the position is not moved back.
    stream.clear();
    const TKernViewAdapterClass* accepted = nullptr;
    // The loop runs on after a match, so a later registration overrides an earlier one for the
    // same format: if entries 0 and 3 both accept, entry 3 is created.
    for (const TKernViewAdapterClass* candidate : *adapterClasses)
        if (candidate->CanReadContent(header)) accepted = candidate;
    return accepted ? accepted->Create() : nullptr;
}

// ------------------------------------------------------------ access denied

const TKernViewAdapterClass& TKernAccessDeniedViewAdapter::Class() {
    static const TAccessDeniedClass instance;
    return instance;
}

void TKernAccessDeniedViewAdapter::DrawViewer(IViewCanvas& canvas, const TKernRect& rect) {
    TFontSpec font;
    font.Size = 24;
    font.Color = TColor{static_cast<int32_t>(0x80000003u)};  // the inactive captions' colour
    font.Styles.Bold = true;
    canvas.SetFont(font);
    const std::string text = "#";
    // In a rect from 0 to 50, a text 20 wide starts at 15. A text 70 wide starts at -10 and is
    // clipped equally on both sides.
    const int x = rect.Left + (rect.Right - rect.Left - canvas.TextWidth(text)) / 2;
    const int y = rect.Top + (rect.Bottom - rect.Top - canvas.TextHeight(text)) / 2;
    canvas.TextRect(rect, x, y, text);
}

// ------------------------------------------------------------ renderer data

void TKernViewerRendererData::SetViewer(std::unique_ptr<TKernAbstractViewAdapter> adapter) {
    // The assignment frees the adapter held before, so pointers obtained earlier from GetViewer
    // are invalid from here on.
    Viewer = std::move(adapter);
    ViewerChanged = true;
}

// ----------------------------------------------------------------- renderer

TKernAsViewerRenderer* DefaultViewerRenderer() { return defaultViewerRenderer->get(); }

std::unique_ptr<TKernAbstractViewAdapter> TKernAsViewerRenderer::GetAsViewerAndSubscribe(
    TKernElement* element, int32_t representation, const std::string& expression, TKernSubscriber* subscriber) {
    // OnSubscribe takes over the subscription entirely. The subscriber is dropped afterwards, even
    // without an element, so that the default evaluation does not subscribe it a second time.
    if (OnSubscribe && subscriber) {
        if (element) OnSubscribe(element, representation, expression, subscriber);
        subscriber = nullptr;
    }
    // This handler replaces evaluation and loading, and leaving adapter unset means no picture. It
    // receives no subscriber, so subscriptions have to come from OnSubscribe.
    if (OnGetAsViewer) {
        std::unique_ptr<TKernAbstractViewAdapter> adapter;
        OnGetAsViewer(ValueOf(element), representation, expression, adapter);
        return adapter;
    }
    return DefaultGetAsViewerAndSubscribe(element, expression, subscriber);
}

std::unique_ptr<TKernAbstractViewAdapter> TKernAsViewerRenderer::DefaultGetAsViewerAndSubscribe(
    TKernElement* element, const std::string& expression, TKernSubscriber* subscriber) {
    if (!element) return nullptr;
    TKernIndirectElement result;
    bool allowed = true;
    if (OnEvaluate) allowed = OnEvaluate(ValueOf(element), expression, &result, subscriber);
    else EvaluateShown(element, expression, subscriber, &result);
    // Tested before the value is looked at, so a refusal shows the placeholder even when the
    // handler left the result empty.
    if (!allowed) return std::make_unique<TKernAccessDeniedViewAdapter>();
    TKernElement* value = result.GetValue();
    if (!value) return nullptr;
    auto* blob = dynamic_cast<TBABlob*>(value);
    if (!blob) throw EKern(Format(Translate("Can't get image viewer value from element (%s)"), {value->ClassName()}));
    if (blob->IsNull()) return nullptr;
    // The bytes as they are: the blob holds them already.
    std::istringstream stream(blob->InternalBytes());
    std::unique_ptr<TKernAbstractViewAdapter> adapter = AdapterForStream(stream);
    if (!adapter) return nullptr;
    // AdapterForStream has consumed the signature, but the adapter has to read the content from
    // its first byte.
    stream.clear();
    stream.seekg(0);
    // Content this short is not loaded: a blob that is not null but has 0 bytes yields an emptied
    // adapter, not the placeholder, while 3 bytes are already handed to LoadFromStream.
    if (blob->InternalBytes().size() < 3) {
        adapter->Clear();
        return adapter;
    }
    try {
        adapter->LoadFromStream(stream);
    } catch (const std::exception&) {
        // Data that no reader reads show the placeholder; they stay stored
        // as they are.
        return std::make_unique<TKernAccessDeniedViewAdapter>();
    }
    return adapter;
}

void TKernAsViewerRenderer::MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                     int32_t representation, const std::string& expression,
                                                     TKernSubscriber* subscriber) {
    // The static cast relies on the data having been created from this renderer's
    // GetRendererDataClass.
    auto& viewer = static_cast<TKernViewerRendererData&>(*data);
    viewer.SetViewer(GetAsViewerAndSubscribe(element, representation, expression, subscriber));
    // SetViewer has just set the flag, but this adapter came from the element and not from the
    // user. Left set, it would make IsChanged report an edit. If the fetch above raises, the
    // earlier adapter and flag stay as they were.
    viewer.ViewerChanged = false;
}

void TKernAsViewerRenderer::SetAsViewer(TKernElement* element, TKernAbstractViewAdapter* adapter,
                                        int32_t representation, const std::string& expression) {
    if (OnSetAsViewer) OnSetAsViewer(ValueOf(element), adapter, representation, expression);
    else DefaultSetAsViewer(element, adapter, expression);
}

void TKernAsViewerRenderer::DefaultSetAsViewer(TKernElement* element, TKernAbstractViewAdapter* adapter,
                                               const std::string& expression) {
    auto* blob = dynamic_cast<TBABlob*>(EvaluateTarget(element, expression));
    if (!blob) throw EKern(Translate("TKernAsViewerRenderer.DefaultSetAsViewer: Can't set value"));
    if (!adapter) {
        blob->SetToNull();
        return;
    }
    // The adapter writes to memory first, so one that raises while saving leaves the blob
    // untouched.
    std::ostringstream bytes;
    adapter->SaveToStream(bytes);
    // The content type first: a blob that refuses it keeps its bytes.
    blob->SetStringRepresentation(2, adapter->ContentType());
    const std::string written = bytes.str();
    std::unique_ptr<TKernBlobStream> stream = blob->CreateBlobStream(1);
    stream->Write(written.data(), static_cast<int64_t>(written.size()));
    stream->Close();
}

bool TKernAsViewerRenderer::IsChanged(TKernViewerRendererData* data, TKernAbstractViewAdapter* newValue,
                                      int32_t representation, const std::string& expression) {
    if (OnIsChanged) return OnIsChanged(data, newValue, representation, expression);
    // A replaced adapter counts as changed even if it reports itself unmodified, and so does
    // nullptr after the picture was removed. IsModified decides only for the adapter that was
    // loaded from the element.
    if (data->ViewerChanged) return true;
    return newValue && newValue->IsModified();
}

// --------------------------------------------------------------- controller

TKernRenderer* TKernViewerFollowerController::GetEffectiveRenderer() {
    return GetRenderer() ? GetRenderer() : DefaultViewerRenderer();
}

TKernAsViewerRenderer* TKernViewerFollowerController::ViewerRenderer() {
    return &KernPackCast<TKernAsViewerRenderer>(GetEffectiveRenderer());
}

TKernViewerRendererData& TKernViewerFollowerController::Data(TKernFollower* follower) {
    return KernPackCast<TKernViewerRendererData>(follower->GetRendererData());
}

void TKernViewerFollowerController::MakeClean(TKernFollower* follower) {
    SetAsViewer(Data(follower).Viewer.get(), follower);
}

// The renderer data keep ownership; the pointer is good only until the next SetViewer, which a
// refresh also calls.
TKernAbstractViewAdapter* TKernViewerFollowerController::GetViewer(TKernFollower* follower) {
    if (!follower->Active() || follower->GetState() == TKernFollowerState::New) return nullptr;
    return Data(follower).Viewer.get();
}

void TKernViewerFollowerController::MayHaveChanged(std::unique_ptr<TKernAbstractViewAdapter> adapter,
                                                   TKernFollower* follower) {
    TKernViewerRendererData& data = Data(follower);
    // This has to precede IsChanged: it sets the flag that is tested there, so without an
    // OnIsChanged handler the answer is true. The move empties the parameter, which is why the
    // adapter is read back from the data below.
    data.SetViewer(std::move(adapter));
    follower->ControlValueChanged(ViewerRenderer()->IsChanged(&data, data.Viewer.get(), GetRepresentation(),
                                                              GetExpression()));
}

void TKernViewerFollowerController::SetAsViewer(TKernAbstractViewAdapter* adapter, TKernFollower* follower) {
    // Writes straight to the follower's element; the adapter held in the renderer data is not
    // replaced here.
    ViewerRenderer()->SetAsViewer(follower->Value(), adapter, GetRepresentation(), GetExpression());
}

}  // namespace kalmor
