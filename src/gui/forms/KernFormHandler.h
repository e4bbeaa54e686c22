#pragma once
// The auto forms: a working form for any element of the object space, built
// at run time from the meta model alone.
// - An object: a page control whose first tab holds a label and a value
//   control per attribute and single-valued role, in member order, flowing in
//   rows that wrap at the tab's width (a check box for a Boolean, a memo for
//   an unbounded String, the lookup combo over the value set for another
//   value set, an edit for everything else; a single-valued role an edit on
//   its own handle that takes dropped objects), and a tab with a grid per
//   multi-valued role. The title follows "<class>: <the object as text>";
//   deleting the object closes the form.
// - A list: a grid with a navigator; a list of attributes a grid of one
//   column; an attribute: a label with an edit.
// Every field writes as the program's renderers write (through a change
// command with the user's rights, app/dbmQorU.h); the combo's choice
// through a change command too. One form exists per element: asking again
// brings it to the front (restored when minimized). Closing a form applies
// the pending edit of its focused control and frees the form.
//
// The handler and the provider are replaceable (SetKernFormHandler,
// SetKernAutoFormProvider); FinalizeKernFormHandler frees the open forms.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernFollowerController.h"

namespace kalmor {

class IEventLoop;
class TKernClassRTInfo;
class TKernElement;
class TKernElementHandle;
class TKernElementRTInfo;
class TKernMemberRTInfo;
class TKernValueTypeInfo;
class TKernPlaceableSubscriber;
class TKernCaptionController;
class TKernCaptionTarget;

struct TKernFormDesignInfo {
    TKernApplyPolicy ApplyPolicy = TKernApplyPolicy::bapExit;
    // 0: fields flow in rows; 2: a list form.
    int LayoutKind = 0;
    void Reset() { *this = TKernFormDesignInfo{}; }
};

// A generated form; it owns the handles and other components without a
// widget that its controls use.
class TKernAutoForm : public QWidget {
public:
    explicit TKernAutoForm(const std::string& caption);
    ~TKernAutoForm() override;

    template <class T>
    T* Own(std::unique_ptr<T> component) {
        T* held = component.get();
        handles_.push_back(std::move(component));
        return held;
    }
    void OwnSubscriber(std::unique_ptr<TKernPlaceableSubscriber> subscriber);
    void OwnCaption(std::unique_ptr<TKernCaptionController> controller);
    TKernCaptionController* CaptionController() const { return caption_.get(); }
    TKernElementHandle* FindHandle(const std::string& name) const;

    // Designer positions of the components without a widget (name, x, y).
    struct TPlace {
        std::string Name;
        int X = 0, Y = 0;
    };
    std::vector<TPlace> ComponentPlaces;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FreeComponents();

    std::vector<std::unique_ptr<TKernElementHandle>> handles_;
    std::unique_ptr<TKernPlaceableSubscriber> subscriber_;
    std::unique_ptr<TKernCaptionController> caption_;
    std::unique_ptr<TKernCaptionTarget> captionTarget_;
};

class TKernAutoFormProvider {
public:
    virtual ~TKernAutoFormProvider() = default;
    virtual TKernAutoForm* GetCurrentForm() { return current_; }
    // A form 440 by 360, captioned with the name.
    virtual TKernAutoForm* CreateForm(const std::string& caption);
    void BeginForm(const std::string& caption);
    TKernAutoForm* EndForm();
    TKernElementHandle* RootHandle = nullptr;

private:
    TKernAutoForm* current_ = nullptr;
};

class TKernFormHandler {
public:
    virtual ~TKernFormHandler() = default;

    virtual TKernAutoForm* CreateEmptyForm(TKernValueTypeInfo* type);
    virtual void AddListControls();
    virtual void AddClassControls();
    virtual void AddControlsForClass(TKernClassRTInfo* classInfo, const TKernFormDesignInfo& design);
    // Raises unless given class information.
    virtual TKernAutoForm* CreateDefaultForm(TKernElementRTInfo* classInfo);
    virtual TKernAutoForm* CreateDefaultFormForTypeInfo(TKernValueTypeInfo* type, TKernElement* element);
    virtual TKernAutoForm* CreateDefaultFormForElement(TKernElement* element);

    // The open form of an element, or nullptr.
    static TKernAutoForm* FormOf(TKernElement* element);
    // The event loop of the navigators of list forms (none: no navigator).
    IEventLoop* EventLoop = nullptr;
    TKernFormDesignInfo DesignInfo;

protected:
    void AddControlsForType(TKernValueTypeInfo* type, TKernElement* element);
    void AddControlsForListType(TKernValueTypeInfo* elementType, TKernElement* element);
    void AddClassOrAttributeControls(TKernValueTypeInfo* type, TKernElement* element);
    void AddAttributeForm(TKernElement* element);
    void AddSystemForm();
    // A grid of one column on a list handle of the form's root.
    void AddOneColumnGrid(const std::string& handleName, const std::string& title);
    QWidget* AddGrid(QWidget* parent, TKernElementHandle* handle, TKernClassRTInfo* classInfo,
                     const std::string& name);
    TKernAutoForm* Form();

    TKernClassRTInfo* class_ = nullptr;
    std::vector<TKernMemberRTInfo*> members_;
    TKernFormDesignInfo design_;
};

// While objects are dragged: over the tab bar of a page control the tab
// under the point comes to the front, over a form the form; answers whether
// objects are dragged (the drop is then refused).
bool KernFormDragOver(QWidget* target, const QPoint& pos);

TKernFormHandler& KernFormHandler();
void SetKernFormHandler(std::unique_ptr<TKernFormHandler> handler);
TKernAutoFormProvider& KernAutoFormProvider();
void SetKernAutoFormProvider(std::unique_ptr<TKernAutoFormProvider> provider);
// Frees the open forms, the handler and the provider.
void FinalizeKernFormHandler();

}  // namespace kalmor
