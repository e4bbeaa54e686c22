#pragma once
// The viewer pack: a picture held in a blob attribute, shown and edited
// through a view adapter.
//
// View adapters (TKernAbstractViewAdapter) wrap one picture format each
// behind one interface for drawing, clipboard, files and streams; the
// widget layer implements the formats (bitmap, JPEG, PNG on Qt's image
// readers) and registers their classes (RegisterViewAdapter) in one
// ordered, process-wide list, from which AdapterForStream picks the class
// whose signature the first bytes of a blob carry. The class operations of
// an adapter (signature, description, file extensions) live on its class
// object (TKernViewAdapterClass); those a class does not give raise
// EKernInternal "<class>.<operation> must be overriden.".
//
// TKernAccessDeniedViewAdapter is shown instead of a picture the user may
// not see (the renderer's OnEvaluate refused it) and instead of picture
// data that no reader can read: 50 by 50, a bold "#" in the colour of
// inactive captions, centred; it loads, saves and copies nothing.
//
// The renderer data own the adapter shown (SetViewer frees the one before
// and marks it changed); a control that loads or pastes a picture hands a
// new adapter to the controller (MayHaveChanged) and the follower becomes
// dirty; MakeClean writes it: the content type first (a picture blob type
// of another format refuses it, binding/KernImageBlobs.h, and the blob
// keeps its bytes), then the bytes; no adapter makes the blob null.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "binding/FontSpec.h"
#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"
#include "binding/ToolkitServices.h"

namespace kalmor {

class TKernAbstractViewAdapter;

// What an adapter draws on: the widget layer's painter implements it.
class IViewCanvas {
public:
    virtual ~IViewCanvas() = default;
    virtual void SetFont(const TFontSpec& font) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // The text with its top left corner at x, y, clipped to clip.
    virtual void TextRect(const TKernRect& clip, int x, int y, const std::string& text) = 0;
};

// The class side of an adapter: one static object per adapter class.
class TKernViewAdapterClass {
public:
    explicit TKernViewAdapterClass(std::string name) : name_(std::move(name)) {}
    virtual ~TKernViewAdapterClass() = default;
    const std::string& Name() const { return name_; }

    // header: the first bytes of the content (up to five).
    virtual bool CanReadContent(const std::string& header) const;
    virtual std::string Description() const;
    virtual std::string DefaultExtension() const;
    virtual std::string FileFilter() const;
    virtual bool CanLoadFromFile(const std::string& fileName) const;
    virtual std::unique_ptr<TKernAbstractViewAdapter> Create() const = 0;

protected:
    [[noreturn]] void MustBeOverriden(const char* operation) const;

private:
    std::string name_;
};

class TKernAbstractViewAdapter : public TObject {
    KERN_CLASS(TKernAbstractViewAdapter, TObject)
public:
    virtual const TKernViewAdapterClass& AdapterClass() const = 0;

    virtual bool IsEmpty() = 0;
    virtual void Clear() = 0;
    virtual bool IsModified() = 0;
    virtual std::string ContentType() = 0;
    virtual void CopyToClipboard() = 0;
    // Raises "must be overriden" here.
    virtual bool CanPasteFromClipboard(const std::string& contentType);
    virtual void PasteFromClipboard() = 0;
    // Unreadable data raise.
    virtual void LoadFromStream(std::istream& stream) = 0;
    virtual void SaveToStream(std::ostream& stream) = 0;
    // A read-only file stream and LoadFromStream; raises "Cannot open file
    // %s" when it does not open.
    virtual void LoadFromFile(const std::string& fileName);
    // A created file stream and SaveToStream.
    virtual void SaveToFile(const std::string& fileName);
    virtual void DrawViewer(IViewCanvas& canvas, const TKernRect& rect) = 0;
    virtual intptr_t Palette() = 0;
    virtual int Width() = 0;
    virtual int Height() = 0;
};

// Registers a class (once; the object outlives the registry).
void RegisterViewAdapter(const TKernViewAdapterClass* adapterClass);
int ViewAdapterCount();
const TKernViewAdapterClass* ViewAdapterClass(int index);
// Reads five bytes (the header: those up to the first zero byte; the PNG
// signature when fewer were read) and creates the last registered class
// that accepts the header; nullptr when none does. Leaves the stream where
// it read to.
std::unique_ptr<TKernAbstractViewAdapter> AdapterForStream(std::istream& stream);

class TKernAccessDeniedViewAdapter : public TKernAbstractViewAdapter {
    KERN_CLASS(TKernAccessDeniedViewAdapter, TKernAbstractViewAdapter)
public:
    static const TKernViewAdapterClass& Class();
    const TKernViewAdapterClass& AdapterClass() const override { return Class(); }

    bool IsEmpty() override { return false; }
    void Clear() override {}
    bool IsModified() override { return false; }
    std::string ContentType() override { return {}; }
    void CopyToClipboard() override {}
    bool CanPasteFromClipboard(const std::string&) override { return false; }
    void PasteFromClipboard() override {}
    void LoadFromStream(std::istream&) override {}
    void SaveToStream(std::ostream&) override {}
    void LoadFromFile(const std::string&) override {}
    void SaveToFile(const std::string&) override {}
    void DrawViewer(IViewCanvas& canvas, const TKernRect& rect) override;
    intptr_t Palette() override { return 0; }
    int Width() override { return 50; }
    int Height() override { return 50; }
};

class TKernViewerRendererData : public TKernRendererData {
    KERN_CLASS(TKernViewerRendererData, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    std::unique_ptr<TKernAbstractViewAdapter> Viewer;
    bool ViewerChanged = false;
    // Frees the adapter before, takes this one and marks it changed.
    void SetViewer(std::unique_ptr<TKernAbstractViewAdapter> adapter);
};

class TKernAsViewerRenderer : public TKernSingleRenderer {
    KERN_CLASS(TKernAsViewerRenderer, TKernSingleRenderer)
public:
    using TGetAsViewerEvent = std::function<void(TKernElement* element, int32_t representation,
                                                 const std::string& expression,
                                                 std::unique_ptr<TKernAbstractViewAdapter>& adapter)>;
    using TSetAsViewerEvent = std::function<void(TKernElement* element, TKernAbstractViewAdapter* value,
                                                 int32_t representation, const std::string& expression)>;
    using TIsChangedEvent = std::function<bool(TKernViewerRendererData* data, TKernAbstractViewAdapter* newValue,
                                               int32_t representation, const std::string& expression)>;
    // Evaluates for the renderer into result, subscribing the subscriber;
    // answers whether the user may see the result.
    using TEvaluateEvent = std::function<bool(TKernElement* value, const std::string& expression,
                                              TKernIndirectElement* result, TKernSubscriber* subscriber)>;

    TGetAsViewerEvent OnGetAsViewer;
    TSetAsViewerEvent OnSetAsViewer;
    TIsChangedEvent OnIsChanged;
    TEvaluateEvent OnEvaluate;

    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernViewerRendererData>();
    }
    void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                  const std::string& expression, TKernSubscriber* subscriber) override;

    virtual std::unique_ptr<TKernAbstractViewAdapter> GetAsViewerAndSubscribe(TKernElement* element,
                                                                             int32_t representation,
                                                                             const std::string& expression,
                                                                             TKernSubscriber* subscriber);
    virtual void SetAsViewer(TKernElement* element, TKernAbstractViewAdapter* adapter, int32_t representation,
                             const std::string& expression);
    // No adapter without element or for a null blob or content no class
    // reads; the placeholder when access is refused or the data do not
    // read; raises "Can't get image viewer value from element (%s)" for a
    // value that is no blob.
    virtual std::unique_ptr<TKernAbstractViewAdapter> DefaultGetAsViewerAndSubscribe(TKernElement* element,
                                                                                    const std::string& expression,
                                                                                    TKernSubscriber* subscriber);
    // Raises "TKernAsViewerRenderer.DefaultSetAsViewer: Can't set value"
    // without a blob as target.
    virtual void DefaultSetAsViewer(TKernElement* element, TKernAbstractViewAdapter* adapter,
                                    const std::string& expression);
    bool IsChanged(TKernViewerRendererData* data, TKernAbstractViewAdapter* newValue, int32_t representation,
                   const std::string& expression);
};

TKernAsViewerRenderer* DefaultViewerRenderer();

class TKernViewerFollowerController : public TKernSingleFollowerController {
    KERN_CLASS(TKernViewerFollowerController, TKernSingleFollowerController)
public:
    using TKernSingleFollowerController::TKernSingleFollowerController;
    TKernRenderer* GetEffectiveRenderer() override;
    // Writes the adapter shown.
    void MakeClean(TKernFollower* follower) override;

    // nullptr when the follower shows none (or is not displayed yet).
    TKernAbstractViewAdapter* GetViewer(TKernFollower* follower);
    // Takes the adapter (nullptr: no picture) as the control's content.
    void MayHaveChanged(std::unique_ptr<TKernAbstractViewAdapter> adapter, TKernFollower* follower);
    void SetAsViewer(TKernAbstractViewAdapter* adapter, TKernFollower* follower);

    static TKernViewerRendererData& Data(TKernFollower* follower);

private:
    TKernAsViewerRenderer* ViewerRenderer();
};

}  // namespace kalmor
