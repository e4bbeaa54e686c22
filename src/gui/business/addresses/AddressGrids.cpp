/*
 * Builds the grids of the address windows and offers two small helpers for their dialogs and
 * cursor. AddressGrid sets up the mode and columns first and attaches the list handle last;
 * CurrentObject later reads the selected object from such a handle.
 */
#include "gui/business/addresses/AddressGrids.h"

#include "binding/KernListHandles.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernGridView.h"
#include "kern/KernObject.h"

namespace kalmor {

TKernObjectGrid* AddressGrid(QWidget* parent, const char* name, TKernListHandle& handle,
                             std::initializer_list<TAddressGridColumn> columns, bool readOnly) {
    auto* grid = new TKernObjectGrid(parent, name);
    grid->setObjectName(name);
    TxonKernGrid& g = grid->Grid();
    g.SetAddMode(TxonAddMode::amNone);
    // This replaces the whole option set; an editable grid keeps the options it was created with.
    if (readOnly) g.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    g.DefaultRowHeight = 17;
    g.BeginLoading();
    g.AddColumn();  // the indicator
    for (const TAddressGridColumn& c : columns) {
        xongrid::TKernGridColumn* column = g.AddColumn();
        column->KernProperties().SetExpression(c.Expression);
        column->Title().SetCaption(Translate(c.Caption));
        column->SetWidth(c.Width);
        column->ColReadOnly = readOnly;
    }
    // The fixed column is the indicator added first, so the caller's columns start at index 1.
    g.SetFixedCols(1);
    g.Loaded();
    g.SetKernHandle(&handle);
    return grid;
}

bool AskYesNo(const std::string& question) {
    return GetGuiHelper()->MsgBox(question, "", TMsgStyle{TMsgButtons::YesNo, TMsgIcon::Question, 0}) ==
           TMsgAnswer::Yes;
}

TKernObject* CurrentObject(TKernListHandle& handle) {
    TKernElement* current = handle.GetCurrentElement();
    // The cast of a null pointer is null, so a missing element and a value that isn't a
    // TKernObject both answer nullptr.
    return dynamic_cast<TKernObject*>(current ? current->GetValue() : nullptr);
}

}  // namespace kalmor
