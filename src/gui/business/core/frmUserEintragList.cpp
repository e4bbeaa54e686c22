/*
 * Gives the generic entry list its two columns, and other lists a helper that fills one column
 * from its arguments.
 */
#include "gui/business/core/frmUserEintragList.h"

#include "app/dbmMultilizerU.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

TfrmUserEintragList::TfrmUserEintragList() { setObjectName("frmUserEintragList"); }

std::vector<TDesignColumn> TfrmUserEintragList::DesignColumns() {
    // Without the module both columns keep a null renderer; its address is taken only after the
    // test.
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    TDesignColumn entry;
    entry.Expression = "self";
    // The blank caption is set as it is, without passing through Translate.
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

TDesignColumn ListColumn(const char* expression, const char* caption, int width, TKernRenderer* renderer,
                         bool number) {
    TDesignColumn column;
    column.Expression = expression;
    column.Caption = Translate(caption);
    column.Width = width;
    column.Renderer = renderer;
    // Without the flag the column keeps the alignment a new TDesignColumn starts with.
    if (number) column.Alignment = TKernAlignment::Right;
    return column;
}

TFormClass UserEintragListFormClass() { return ProvidedFormClass<TfrmUserEintragList>(); }

}  // namespace kalmor
