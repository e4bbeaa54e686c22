#pragma once
// The form provider: which form shows which business class, and the keeper
// of the form instances it hands out. Form units register their form
// classes for a business class (a detail form, or a list form of the
// class's objects inside a container, optionally for one container class);
// lookups take the first registration that matches, and RegisterForm
// decides where in the one ordered list a registration goes (see there), so
// the order in which the form units register matters. A form comes back in
// use and without its object; closing
// it hides it for reuse (CacheForms) or releases it after its close
// handler returns.
#include <functional>
#include <memory>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TFormProvider;

// The base of a form that a provider hands out. The widget layer's forms
// derive from it (and from their widget): Show and Close call the hooks
// DoShow and DoHide, and a form that is freed goes through Release, which a
// widget form turns into the widget library's deferred deletion. A form that
// its widget parent destroys leaves its provider's list first.
class TProvidedForm : public TObject {
    KERN_CLASS(TProvidedForm, TObject)
public:
    using TCloseEvent = std::function<void(TProvidedForm& sender, TCloseAction& action)>;
    TCloseEvent OnClose;

    TProvidedForm() = default;
    // Leaves the list of the provider that handed it out.
    ~TProvidedForm() override;
    TProvidedForm(const TProvidedForm&) = delete;
    TProvidedForm& operator=(const TProvidedForm&) = delete;

    bool Visible() const { return visible_; }
    void Show();
    // Asks OnClose with the action hide: hide and minimise hide the form,
    // none keeps it, free hides it and releases it after the handler
    // returned (the form must not be used after Close then).
    void Close();

protected:
    // After the form became visible; before it is hidden (also when it is
    // freed by its close).
    virtual void DoShow() {}
    virtual void DoHide() {}
    // Frees the form: at once here; a widget form defers it to the widget
    // library (deleteLater), so that the event that closed it returns first.
    virtual void Release() { delete this; }

private:
    friend class TFormProvider;
    bool visible_ = false;
    TFormProvider* provider_ = nullptr;
};

// A form class: its class token and how a form of it is made.
struct TFormClass {
    TClass Class = nullptr;
    std::function<std::unique_ptr<TProvidedForm>()> Create;
    explicit operator bool() const { return Class != nullptr; }
    bool operator==(const TFormClass& other) const { return Class == other.Class; }
};
template <class F>
TFormClass FormClassOf() {
    return {F::StaticClass(), [] { return std::unique_ptr<TProvidedForm>(std::make_unique<F>()); }};
}

struct TFrmRegEntry {
    TClass BusinessClass = nullptr;
    TClass ContainerClass = nullptr;
    TFormClass FormClass;
    bool IsList = false;
};

// An open form of a provider; the provider releases it (TProvidedForm::
// Release) unless its widget parent destroys it first.
struct TFrmListEntry {
    TProvidedForm* Form = nullptr;
    bool InUse = false;
    TProvidedForm::TCloseEvent SavedOnClose;
};

class TFormProvider {
public:
    TFormProvider() = default;
    // Frees the registrations, then releases the open forms from the last to
    // the first.
    ~TFormProvider();
    TFormProvider(const TFormProvider&) = delete;
    TFormProvider& operator=(const TFormProvider&) = delete;

    bool CacheForms = false;

    // Where the registration goes: i is the first registration whose
    // business class is the new one's or an ancestor of it (none: at the
    // end). From j = i, j moves on while the registration after j is for the
    // class or an ancestor, the one at j has a container class, and the new
    // one has none or one that does not descend from that one's. The new
    // registration goes in front of j, or in front of i when j reached the
    // last registration. So a class goes ahead of its ancestors, and a class
    // registered again goes ahead of its earlier registration; duplicates are
    // kept.
    void RegisterForm(TClass businessClass, TFormClass formClass, TClass containerClass, bool isList);
    // The form class of the first registration, from the front, whose
    // business class is the asked one or an ancestor of it, with the list
    // flag, with no container class or (when a container class is asked)
    // one the asked class descends from; with containerRequired and a
    // container class asked, only registrations with a container class
    // count. None without a business class or a match.
    TFormClass FindFormClass(TClass containerClass, TClass businessClass, bool containerRequired, bool isList) const;
    TFormClass FindFormClass(TClass containerClass, TClass businessClass, bool isList) const {
        return FindFormClass(containerClass, businessClass, false, isList);
    }
    // The form for the object (its class as container class); nullptr
    // when no form is registered.
    TProvidedForm* GetForm(TClass businessClass, TObject* object, bool isList);
    TProvidedForm* GetFormFor(TObject* object);
    TProvidedForm* GetListFormFor(TObject* container, TClass elementClass);
    // An idle form of the class (or of a descendant), else a new one; in use
    // from now on. nullptr for no class; a constructor's error passes on
    // and adds nothing.
    TProvidedForm* AcquireForm(const TFormClass& formClass, TObject* object);
    // The close handler of every form the provider made.
    void FormClose(TProvidedForm& sender, TCloseAction& action);

    const std::vector<TFrmRegEntry>& Registrations() const { return registrations_; }
    const std::vector<std::unique_ptr<TFrmListEntry>>& OpenForms() const { return openForms_; }

private:
    friend class TProvidedForm;
    // A form is destroyed: its entry goes.
    void Forget(TProvidedForm& form);

    std::vector<TFrmRegEntry> registrations_;
    std::vector<std::unique_ptr<TFrmListEntry>> openForms_;
};

}  // namespace kalmor
