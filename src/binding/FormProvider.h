#pragma once
// The form provider: which form shows which business class, and the keeper
// of the form instances it hands out. Form units register their form
// classes for a business class (a detail form, or a list form of the
// class's objects inside a container, optionally for one container class);
// lookups take the first registration that matches, so RegisterForm places
// an entry ahead of the entries of its ancestor classes and a
// container-specific entry ahead of the general one, whatever the order of
// registration. A form comes back in use and without its object; closing
// it hides it for reuse (CacheForms) or releases it after its close
// handler returns.
#include <functional>
#include <memory>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The base of a form that a provider hands out.
class TProvidedForm : public TObject {
    KERN_CLASS(TProvidedForm, TObject)
public:
    using TCloseEvent = std::function<void(TProvidedForm& sender, TCloseAction& action)>;
    TCloseEvent OnClose;

    bool Visible() const { return visible_; }
    void Show() { visible_ = true; }
    // Asks OnClose with the action hide: hide and minimise hide the form,
    // none keeps it, free hides it and destroys it after the handler
    // returned (the form is gone when Close returns).
    void Close();

private:
    bool visible_ = false;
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

struct TFrmListEntry {
    std::unique_ptr<TProvidedForm> Form;
    bool InUse = false;
    TProvidedForm::TCloseEvent SavedOnClose;
};

class TFormProvider {
public:
    TFormProvider() = default;
    // Frees the registrations, then the open forms from the last to the
    // first.
    ~TFormProvider();
    TFormProvider(const TFormProvider&) = delete;
    TFormProvider& operator=(const TFormProvider&) = delete;

    bool CacheForms = false;

    // Duplicates are kept; the one found first wins.
    void RegisterForm(TClass businessClass, TFormClass formClass, TClass containerClass, bool isList);
    // The form class of the first matching registration; none without a
    // business class or a match.
    TFormClass FindFormClass(TClass containerClass, TClass businessClass, bool isList) const;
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
    std::vector<TFrmRegEntry> registrations_;
    std::vector<std::unique_ptr<TFrmListEntry>> openForms_;
};

}  // namespace kalmor
