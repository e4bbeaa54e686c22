#pragma once
// What the address windows share. The object grids: the indicator column, then the
// given columns (expression, German title translated, width), over a list
// handle; read-only grids select whole rows. No new row.
#include <initializer_list>
#include <string>

class QWidget;

namespace kalmor {

class TKernListHandle;
class TKernObjectGrid;
class TKernObject;

struct TAddressGridColumn {
    const char* Expression;
    const char* Caption;
    int Width;
};

TKernObjectGrid* AddressGrid(QWidget* parent, const char* name, TKernListHandle& handle,
                             std::initializer_list<TAddressGridColumn> columns, bool readOnly);
// Asks the translated question with Yes and No; true for Yes.
bool AskYesNo(const std::string& question);
// The object the handle's cursor stands on; nullptr for none.
TKernObject* CurrentObject(TKernListHandle& handle);

}  // namespace kalmor
