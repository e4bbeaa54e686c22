/*
 * Keeps one ordered list of registrations and one list of handed-out forms, and ties the life of a
 * form to its close. A lookup takes the first matching registration, and AcquireForm then reuses
 * an idle form or makes one whose OnClose leads to FormClose. Close asks that handler for an
 * action and carries it out. A form's provider_ is set while the provider has an entry for it, so
 * whoever removes the entry first must clear the pointer.
 */
#include "binding/FormProvider.h"

#include <cstddef>

namespace kalmor {

namespace {

bool Is(TClass cls, TClass ancestor) { return cls && ancestor && cls->InheritsFrom(ancestor); }

}  // namespace

TProvidedForm::~TProvidedForm() {
    if (provider_) provider_->Forget(*this);
}

void TProvidedForm::Show() {
    visible_ = true;
    DoShow();
}

void TProvidedForm::Close() {
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(*this, action);
    switch (action) {
        case TCloseAction::caNone:
            return;
        case TCloseAction::caHide:
        case TCloseAction::caMinimize:
            visible_ = false;
            DoHide();
            return;
        case TCloseAction::caFree:
            visible_ = false;
            DoHide();
            // This must stay the last step, because the base Release deletes the form and no
            // member may be touched afterwards.
            Release();
            return;
    }
}

TFormProvider::~TFormProvider() {
    registrations_.clear();
    while (!openForms_.empty()) {
        TProvidedForm* form = openForms_.back()->Form;
        // The entry goes and provider_ is cleared before Release. Otherwise the form's destructor
        // would call Forget on a provider that is being destroyed, or already gone if the deletion
        // is deferred.
        openForms_.pop_back();
        form->provider_ = nullptr;
        form->Release();
    }
}

void TFormProvider::Forget(TProvidedForm& form) {
    for (auto it = openForms_.begin(); it != openForms_.end(); ++it)
        if ((*it)->Form == &form) {
            openForms_.erase(it);
            return;
        }
}

void TFormProvider::RegisterForm(TClass businessClass, TFormClass formClass, TClass containerClass, bool isList) {
    TFrmRegEntry entry{businessClass, containerClass, std::move(formClass), isList};
    const size_t count = registrations_.size();
    size_t i = 0;
    while (i < count && !Is(businessClass, registrations_[i].BusinessClass)) ++i;
    if (i == count) {
        registrations_.push_back(std::move(entry));
        return;
    }
    size_t j = i;
    while (j + 1 < count && Is(businessClass, registrations_[j + 1].BusinessClass) && registrations_[j].ContainerClass &&
           (!containerClass || !Is(containerClass, registrations_[j].ContainerClass)))
        ++j;
    // Suppose A/X, A/Y, A/none and B/none are held, B is unrelated to A, and A/Z is new with Z
    // unrelated to X and Y. Then i is 0 and j stops at 2, so the entry lands between A/Y and
    // A/none. Without B/none, 2 is the last index and the entry goes to 0.
    const size_t at = j == count - 1 ? i : j;
    registrations_.insert(registrations_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

TFormClass TFormProvider::FindFormClass(TClass containerClass, TClass businessClass, bool containerRequired,
                                        bool isList) const {
    if (!businessClass) return {};
    for (const TFrmRegEntry& entry : registrations_) {
        if (!Is(businessClass, entry.BusinessClass) || entry.IsList != isList) continue;
        // A null containerClass passes this test and the next, so a registration for a particular
        // container also matches when no container is asked for.
        if (entry.ContainerClass && containerClass && !Is(containerClass, entry.ContainerClass)) continue;
        if (containerRequired && containerClass && !entry.ContainerClass) continue;
        return entry.FormClass;
    }
    return {};
}

TProvidedForm* TFormProvider::GetForm(TClass businessClass, TObject* object, bool isList) {
    TFormClass formClass = FindFormClass(object ? object->ClassType() : nullptr, businessClass, isList);
    return formClass ? AcquireForm(formClass, object) : nullptr;
}

TProvidedForm* TFormProvider::GetFormFor(TObject* object) {
    return object ? GetForm(object->ClassType(), object, false) : nullptr;
}

TProvidedForm* TFormProvider::GetListFormFor(TObject* container, TClass elementClass) {
    return GetForm(elementClass, container, true);
}

TProvidedForm* TFormProvider::AcquireForm(const TFormClass& formClass, TObject*) {
    if (!formClass) return nullptr;
    TFrmListEntry* found = nullptr;
    for (auto& entry : openForms_)
        if (!entry->InUse && entry->Form->InheritsFrom(formClass.Class)) {
            found = entry.get();
            break;
        }
    if (!found) {
        auto entry = std::make_unique<TFrmListEntry>();
        std::unique_ptr<TProvidedForm> made = formClass.Create();
        entry->SavedOnClose = std::move(made->OnClose);
        made->OnClose = [this](TProvidedForm& sender, TCloseAction& action) { FormClose(sender, action); };
        found = entry.get();
        // The form is still owned by made here, so if push_back throws, the form is freed and no
        // entry stays behind. The pointer in found survives later growth of the vector because the
        // entry itself lives on the heap.
        openForms_.push_back(std::move(entry));
        made->provider_ = this;
        found->Form = made.release();
    }
    found->InUse = true;
    return found->Form;
}

void TFormProvider::FormClose(TProvidedForm& sender, TCloseAction& action) {
    auto it = openForms_.begin();
    while (it != openForms_.end() && (*it)->Form != &sender) ++it;
    if (it == openForms_.end()) return;
    // The form's own handler runs first, but the action it chooses is overwritten below by caHide
    // or caFree.
    if ((*it)->SavedOnClose) (*it)->SavedOnClose(sender, action);
    if (CacheForms) {
        action = TCloseAction::caHide;
        (*it)->InUse = false;
        return;
    }
    // The form outlives its entry: it is released after this handler.
    sender.provider_ = nullptr;
    // The handler now running is stored in the form and not in the entry, so erasing the entry
    // does not destroy it.
    openForms_.erase(it);
    action = TCloseAction::caFree;
}

}  // namespace kalmor
