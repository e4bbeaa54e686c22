/*
 * Sets up two grid lists by handing designed columns to their common base form: one of reports,
 * one of the subfolders of a folder. The column functions only describe; the base form builds the
 * grid from them.
 */
#include "gui/business/system/frmBerichtList.h"

#include <QToolButton>

#include "app/dbmMultilizerU.h"
#include "foundation/TranslationManager.h"
#include "gui/business/activities/FieldRows.h"

namespace kalmor {

namespace {

// Null while the data module does not exist; the columns are then left without a renderer.
TKernRenderer* TranslateRenderer() { return dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr; }

}  // namespace

TfrmBerichtList::TfrmBerichtList() { setObjectName("frmBerichtList"); }

std::vector<TDesignColumn> TfrmBerichtList::DesignColumns() {
    using fieldrows::Column;
    std::vector<TDesignColumn> columns{Column("berichtname", "Name", 220), Column("klassen", "Klassen", 100),
                                       Column("aktiv", "Aktiv?", 50), Column("oclType", "Typ", 100)};
    // The numbers are positions in the list above: name, classes and type are translated, the
    // active flag at 2 is not. Reordering the columns means adapting them.
    for (int translated : {0, 1, 3}) columns[static_cast<size_t>(translated)].Renderer = TranslateRenderer();
    columns.front().Order = coAscending;
    return columns;
}

TfrmOrdnerList::TfrmOrdnerList() {
    setObjectName("frmOrdnerList");
    KernListHandle.SetOnMakeKernCurrent(nullptr);
    KernListHandle.SetExpression("subordner.list->oclAsType(Abstractordner)->orderby(idx)");
}

void TfrmOrdnerList::FormCreate() {
    // The base runs first, and the button is removed afterwards. The pointer is cleared so that
    // later code cannot reach the deleted button.
    TProvidedFrm<TfrmQorKernGridList>::FormCreate();
    delete btnColEdit;
    btnColEdit = nullptr;
    UseGridDefs = false;
}

std::vector<TDesignColumn> TfrmOrdnerList::DesignColumns() {
    TDesignColumn folder;
    // The row object itself is the value, so the cell shows the folder's text.
    folder.Expression = "self";
    folder.Caption = " ";
    folder.Width = 380;
    folder.ReadOnly = true;
    folder.Renderer = TranslateRenderer();
    return {folder};
}

TFormClass BerichtListFormClass() { return ProvidedFormClass<TfrmBerichtList>(); }
TFormClass OrdnerListFormClass() { return ProvidedFormClass<TfrmOrdnerList>(); }

}  // namespace kalmor
