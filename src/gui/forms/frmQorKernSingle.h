#pragma once
// The single-object form and the forms the explorer docks until the forms of
// the business classes exist.
// - TfrmQorKernSingle: the base of the detail forms that show one object: a
//   title bar (pnlTitle) with the object's large icon (imgIcon, 34 x 34, the
//   image of its "iconindex" from the icon module, gui/platform/dmIcons.h)
//   and its title (lblTitle), above a page control with tabs at the bottom
//   whose first page is tabStandard ("Standard"). The title of a
//   TUserEintrag is "<translated class name>: <translated text>", of another
//   business object its translated text, of a date-filter container its
//   translated object text, and "####" for an object the user may not read;
//   it follows the object's text. Each new object resets the form to its
//   first page. The active page's index is a whole-number attribute of the
//   object space (ActivePageAttribute; -1 until a page is made active), so
//   that it can be followed: GetSubForm answers the form a TFormPanel hosts
//   as the first control of the active page and subscribes the subscriber
//   it is given to that attribute for re-subscription, so that whoever asks
//   through the form for its embedded form hears of every page change.
//   The title icon is a drag source and a drop target: dragging it drags
//   the shown object (the icon adapter's follower starts and ends the drag),
//   and objects dropped on it are dropped on the shown object.
// - TProvidedFrm<F>: a form of class F that the form provider hands out
//   (binding/FormProvider.h): closing it runs the provider's close, which
//   releases it after the event that closed it (deleteLater).
// - TfrmDefaultSingle: the single-object form whose pages are the auto form
//   of the object's class (gui/forms/KernFormHandler.h): the fields on the
//   first page, the lists of its multi-valued roles on the next; another
//   object of the same class only re-roots them, another class builds them
//   anew.
// - TfrmDefaultList: the generic list view (gui/forms/QorKernGridList.h) of
//   a container as a provided form.
// - RegisterDefaultForms: registers both for every business class (the
//   single form for objects, the list view for containers, and the list view
//   as the list form of every class); the registrations of the business
//   forms go ahead of them by the provider's order rule.
#include <QCloseEvent>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/FormProvider.h"
#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/forms/BaseForms.h"
#include "gui/forms/KernFormHandler.h"
#include "gui/forms/QorKernGridList.h"

class QCloseEvent;
class QLabel;
class QTabWidget;

namespace kalmor {

class TKernLabel;

// The title of an element as the single form's title shows it; empty for
// anything that is no business object.
std::string SingleFormTitle(TKernElement* element, int32_t representation = 0);

class TBAInteger;

class TfrmQorKernSingle : public TfrmObjectBase {
public:
    explicit TfrmQorKernSingle(QWidget* owner = nullptr);
    ~TfrmQorKernSingle() override;

    // ---- components
    QWidget* pnlTitle;
    QLabel* imgIcon;
    TKernLabel* lblTitle;
    QTabWidget* PageControl;
    QWidget* tabStandard;
    TKernExpressionHandle KernExpressionHandle;
    TKernPlaceableSubscriber FormHandleSubscriber;
    TxonKernIntegerAdapter aptIconImage;
    TKernAsStringRenderer titleRenderer;

    // ---- TfrmObjectBase
    void SetRootObject(TKernObject* object) override;
    TKernObject* GetRootObject() override;
    TKernElement* GetDropTarget(QWidget* control, QPoint position) override;
    TfrmBase* GetSubForm(TKernSubscriber* subscriber = nullptr) override;
    void FocusFirstControl() override;

    int ActivePage() const;
    TBAInteger* ActivePageAttribute() const { return activePage_.get(); }
    int DesignPageCount() const { return designPages_; }
    // The image index the icon shows (-1: none).
    int IconIndex() const { return iconIndex_; }

    // The drag of the shown object from the title icon: the icon adapter's
    // follower starts it (the object becomes the dragged one) and ends it.
    void imgIconStartDrag();
    void imgIconEndDrag();
    // Runs the drag between imgIconStartDrag and imgIconEndDrag once the
    // mouse moved far enough on the pressed icon; the widget library's
    // drag unless a test put another in.
    std::function<void(QWidget* source)> RunIconDrag;

protected:
    void FormCreate() override;
    void aptIconImageKernChanged(int32_t index);
    virtual void PageControlChange(int index);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKernAsIntegerRenderer rndIconImage;
    std::unique_ptr<TBAInteger> activePage_;
    bool iconPressed_ = false;
    QPoint pressPosition_;
    int designPages_ = 0;
    int iconIndex_ = -1;
    bool loading_ = true;
};

template <class F>
class TProvidedFrm : public F, public TProvidedForm {
public:
    using F::F;

protected:
    void closeEvent(QCloseEvent* event) override {
        F::closeEvent(event);
        if (event->isAccepted()) TProvidedForm::Close();
    }
    void Release() override { this->deleteLater(); }
};

// The form class of a provided form F, made through TfrmBase::Create.
template <class F>
TFormClass ProvidedFormClass() {
    return {F::StaticClass(), [] { return std::unique_ptr<TProvidedForm>(TfrmBase::Create<F>()); }};
}

class TfrmDefaultSingle : public TProvidedFrm<TfrmQorKernSingle> {
    KERN_CLASS(TfrmDefaultSingle, TProvidedForm)
public:
    TfrmDefaultSingle();
    ~TfrmDefaultSingle() override;
    void SetRootObject(TKernObject* object) override;
    // The auto form whose pages the form shows; nullptr before an object.
    TKernAutoForm* AutoForm() const { return auto_; }

private:
    void BuildPages(TKernObject* object);
    void RemovePages();

    QPointer<TKernAutoForm> auto_;
    std::vector<QPointer<QWidget>> pages_;
    TKernRootedHandle* autoRoot_ = nullptr;
    TClass shownClass_ = nullptr;
};

class TfrmDefaultList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmDefaultList, TProvidedForm)
public:
    TfrmDefaultList();

protected:
    // The entry column wide enough for the entries' texts.
    std::vector<TDesignColumn> DesignColumns() override;
};

void RegisterDefaultForms(TFormProvider& provider);

}  // namespace kalmor
