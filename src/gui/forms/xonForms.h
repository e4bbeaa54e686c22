#pragma once
// The fuller docking set, which no window of the program places yet:
// - TfrmXonKern: a form with a main handle (descendants name theirs): the
//   root object or root handle of the handle, the context objects (the
//   handle's value, then the enclosing TfrmXonKern's), and the deferred
//   initialisation hook PostCreate as TfrmBase runs it.
// - TxonFormPanel: a TFormPanel that may make and own its form or frame
//   (SetFormClass), that fits at once on a resize, and that, as a dock
//   panel (IsDockPanel), docks its form below a grab bar drawn by its
//   TxonDockManager instead of parenting it. A form may be docked onto it
//   (DockDrop) when AcceptDragDock is set, it holds no docked control yet
//   and the control is a window; undocking narrows an auto-sizing panel to
//   its minimum width and raises AfterHideForm.
// - TxonDockManager: the grab bar (11 pixels) of one dock panel: two raised
//   lines and an arrow at the right end; a left click on the arrow toggles
//   FormVisible, elsewhere on the bar it focuses the docked control.
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "gui/forms/BaseForms.h"
#include "gui/forms/FormPanel.h"

class QPainter;

namespace kalmor {

class TKernElement;
class TKernObject;
class TKernRootedHandle;
class TKernSubscriber;
class TxonFormPanel;

class TfrmXonKern : public TfrmBase {
public:
    // The handle that the form shows; none in the base.
    virtual TKernRootedHandle* GetMainHandle() { return nullptr; }
    virtual TKernRootedHandle* GetRootHandle() { return GetMainHandle(); }
    // The value of the main handle.
    virtual TKernElement* GetCurrentElement();
    // Unroots the main handle from a handle and roots it on the object.
    virtual void SetRootObject(TKernObject* object);
    // Clears the main handle's root and roots it on the handle.
    virtual void SetRootHandle(TKernRootedHandle* handle);
    virtual void SetSlot(int value) { slot_ = value; }
    int Slot() const { return slot_; }
    virtual void SetEnclosingForm(TfrmXonKern* form) { enclosing_ = form; }
    TfrmXonKern* EnclosingForm() const { return enclosing_; }
    // The main handle's value unless already last (the subscriber follows
    // the handle), then the enclosing form's.
    virtual void AddContextObjects(std::vector<TKernObject*>& list, TKernSubscriber* subscriber);
    const std::vector<TKernObject*>& GetContextObjects(TKernSubscriber* subscriber = nullptr);

protected:
    explicit TfrmXonKern(QWidget* owner = nullptr) : TfrmBase(owner) {}

private:
    std::vector<TKernObject*> contextList_;
    TfrmXonKern* enclosing_ = nullptr;
    int slot_ = 0;
};

class TxonDockManager {
public:
    static constexpr int kGrabBarHeight = 11;
    explicit TxonDockManager(TxonFormPanel& panel) : panel_(panel) {}

    QWidget* Docked() const { return docked_; }
    // Places the control at the client origin below the grab bar, keeping
    // its size.
    void InsertControl(QWidget* control);
    void RemoveControl(QWidget* control);
    void Paint(QPainter& painter);
    // A left press at the position; true when the grab bar took it.
    bool LeftButtonDown(QPoint position);

private:
    TxonFormPanel& panel_;
    QPointer<QWidget> docked_;
};

class TxonFormPanel : public TFormPanel {
public:
    explicit TxonFormPanel(QWidget* parent = nullptr);
    ~TxonFormPanel() override;

    // Makes the form (or frame) and owns it; it is freed after it was
    // closed, with the panel, or when another replaces it.
    void SetFormClass(const std::function<QWidget*()>& make, bool isFrame = false);
    bool OwnsForm() const { return owns_; }

    bool AcceptDragDock = false;
    bool IsDockPanel() const { return static_cast<bool>(dockManager_); }
    void SetIsDockPanel(bool dock);
    void SetAutoSize(bool autoSize) override;
    TxonDockManager* DockManager() const { return dockManager_.get(); }

    // Docks the form dropped onto the panel; false when it is refused.
    bool DockDrop(QWidget* form);
    // The hosted form was undocked (dragged away).
    void Undock();

protected:
    void ShowForm() override;
    void HideForm() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FreeOwned(QWidget* keep);

    bool owns_ = false;
    bool destroying_ = false;
    std::unique_ptr<TxonDockManager> dockManager_;
    QPointer<QWidget> owned_;
};

}  // namespace kalmor
