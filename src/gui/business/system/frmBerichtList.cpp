#include "gui/business/system/frmBerichtList.h"

#include <QToolButton>

#include "app/dbmMultilizerU.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

namespace {

TKernRenderer* TranslateRenderer() { return dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr; }

}  // namespace

TfrmBerichtList::TfrmBerichtList() { setObjectName("frmBerichtList"); }

std::vector<TDesignColumn> TfrmBerichtList::DesignColumns() {
    const auto column = [](const char* expression, const char* caption, int width, TKernRenderer* renderer) {
        TDesignColumn c;
        c.Expression = expression;
        c.Caption = Translate(caption);
        c.Width = width;
        c.Renderer = renderer;
        return c;
    };
    std::vector<TDesignColumn> columns{column("berichtname", "Name", 220, TranslateRenderer()),
                                       column("klassen", "Klassen", 100, TranslateRenderer()),
                                       column("aktiv", "Aktiv?", 50, nullptr),
                                       column("oclType", "Typ", 100, TranslateRenderer())};
    columns.front().Order = coAscending;
    return columns;
}

TfrmOrdnerList::TfrmOrdnerList() {
    setObjectName("frmOrdnerList");
    KernListHandle.SetOnMakeKernCurrent(nullptr);
    KernListHandle.SetExpression("subordner.list->oclAsType(Abstractordner)->orderby(idx)");
}

void TfrmOrdnerList::FormCreate() {
    TProvidedFrm<TfrmQorKernGridList>::FormCreate();
    delete btnColEdit;
    btnColEdit = nullptr;
    UseGridDefs = false;
}

std::vector<TDesignColumn> TfrmOrdnerList::DesignColumns() {
    TDesignColumn folder;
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
