#pragma once
// TFormPanel: the panel into which the explorer docks the detail form and
// the settings window its settings frames. A hosted form loses its border
// and fills the panel's client area (with AutoSize the panel takes the
// form's size and the enclosing form grows by the panel's width).
// - SetForm: nothing when the form is already hosted; else the previous one
//   is hidden, taken out and closed (its close handler runs, so a provided
//   form is released), and the new one shown when FormVisible is set.
//   nullptr empties the panel. The panel never owns its form.
// - SetFrame: hosts a settings frame the same way (hidden, never closed).
// - FormVisible: shows or hides the hosted form when it changes.
// - A resize of the panel posts the fit (the private event
//   kFitFormEvent); when it arrives, a visible form and a frame are set to
//   the client area, so that several resizes in a row fit once.
// - A form or frame destroyed elsewhere is forgotten at once; destroying
//   the panel hides and closes its form.
// AfterShowForm is raised after a form was shown; TFormPanel never raises
// AfterHideForm (its docking sibling TxonFormPanel does, xonForms.h).
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>

#include <functional>
#include <string>

namespace kalmor {

inline constexpr int kFitFormEvent = 1024 + 60;

class TFormPanel : public QFrame {
public:
    explicit TFormPanel(QWidget* parent = nullptr);
    ~TFormPanel() override;

    void SetForm(QWidget* form);
    QWidget* GetForm() const { return form_; }
    void SetFrame(QWidget* frame);
    QWidget* GetFrame() const { return frame_; }

    bool FormVisible() const { return formVisible_; }
    void SetFormVisible(bool visible);
    const std::string& FormName() const { return formName_; }
    // Only stored: the running program hosts forms by SetForm.
    void SetFormName(const std::string& name) { formName_ = name; }
    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }

    std::function<void(TFormPanel* sender)> AfterShowForm;
    std::function<void(TFormPanel* sender)> AfterHideForm;

    // The nearest enclosing window of the panel; nullptr when it has none.
    QWidget* GetHostForm() const;

protected:
    virtual void ShowForm();
    virtual void HideForm();
    // Sets a visible form and the frame to the client area.
    void FitForm();
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

    QPointer<QWidget> form_;
    QPointer<QWidget> frame_;
    bool formVisible_ = false;
    bool autoSize_ = false;
    bool fitPosted_ = false;
    std::string formName_;
};

// Hands a copy of the key to the docked form and answers whether the form
// handled it. A key the form leaves comes back up through its owners; while
// forwarding is set (by this call) such a key is not handed on again: the
// owner passes the same flag each time.
bool SendKeyToDockedForm(QWidget* form, const QKeyEvent& key, bool& forwarding);
// A key that reached the window hosting the docked form: handed to the
// docked form unless it came up through it (the focus is inside it);
// true when the docked form handled it.
bool SendHostKeyToDockedForm(QWidget* host, QWidget* docked, const QKeyEvent& key, bool& forwarding);

}  // namespace kalmor
