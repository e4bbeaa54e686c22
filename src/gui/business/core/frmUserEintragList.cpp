#include "gui/business/core/frmUserEintragList.h"

#include "app/dbmMultilizerU.h"

namespace kalmor {

TfrmUserEintragList::TfrmUserEintragList() { setObjectName("frmUserEintragList"); }

std::vector<TDesignColumn> TfrmUserEintragList::DesignColumns() {
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    TDesignColumn entry;
    entry.Expression = "self";
    entry.Caption = " ";
    entry.Width = 380;
    entry.Order = coAscending;
    entry.ReadOnly = true;
    entry.Renderer = translate;
    TDesignColumn type;
    type.Expression = "ocltype";
    type.Caption = Translate("Typ");
    type.Width = 80;
    type.Renderer = translate;
    return {entry, type};
}

TFormClass UserEintragListFormClass() { return ProvidedFormClass<TfrmUserEintragList>(); }

}  // namespace kalmor
