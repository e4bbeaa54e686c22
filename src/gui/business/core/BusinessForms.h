#pragma once
// The registrations of the business forms with a form provider, and the
// dialogs of the business forms that outside callers open by name.
//
// BusinessFormRows: every registration the forms of the business classes
// make, in the order in which they are made (the provider's insertion rule,
// binding/FormProvider.h, makes the order matter): business class, form
// class, container class (or none), detail or list. A row whose form is not
// built has no Form; it registers nothing, so that a lookup falls through to
// what is registered (the default forms, gui/forms/frmQorKernSingle.h). A
// form that is built turns its row on by giving it its form class.
//
// The programs call, when they start and after the default forms are
// registered, RegisterBusinessForms with the main form provider and
// RegisterBusinessDialogs and InstallBusinessWindows; the shell never
// includes the business forms.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/FormProvider.h"
#include "foundation/AbstractGui.h"

namespace kalmor {

class TKernObject;

struct TBusinessFormRow {
    TClass (*BusinessClass)();
    // The form class's name, for messages and tests.
    const char* FormName;
    TClass (*ContainerClass)();
    bool IsList;
    // The form class; nullptr while the form is not built.
    TFormClass (*Form)();
};

const std::vector<TBusinessFormRow>& BusinessFormRows();

// Registers the rows in their order with the form class formOf answers for
// each (a row for which it answers no class is left out).
void RegisterFormRows(TFormProvider& provider, const std::vector<TBusinessFormRow>& rows,
                      const std::function<TFormClass(const TBusinessFormRow&)>& formOf);
// The rows whose form is built.
void RegisterBusinessForms(TFormProvider& provider);

struct TBusinessDialogRow {
    const char* Name;
    // The dialog's proxy; nullptr while the dialog is not built.
    std::unique_ptr<TDlgProxy> (*Proxy)();
};
const std::vector<TBusinessDialogRow>& BusinessDialogRows();
// Registers the built dialogs under their names unless a name is taken.
void RegisterBusinessDialogs();

// Points the explorer's menu items at the windows of the business forms:
// "Konfliktsuche..." at the one conflict search window, "Bench&marking..."
// at the evaluation window.
void InstallBusinessWindows();

// How a business form opens an object in a further explorer window; the
// program installs the explorer's; empty: nothing opens.
std::function<void(TKernObject*)>& OpenInFurtherWindow();

}  // namespace kalmor
