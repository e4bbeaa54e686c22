/*
 * Supplies the columns that the project list form starts with, their captions translated when the
 * columns are built, and registers the form class.
 */
#include "gui/business/projects/frmProjektList.h"

#include "app/dbmMultilizerU.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

TfrmProjektList::TfrmProjektList() { setObjectName("frmProjektList"); }

std::vector<TDesignColumn> TfrmProjektList::DesignColumns() {
    const auto column = [](const char* expression, const char* caption, int width, bool readOnly) {
        TDesignColumn c;
        c.Expression = expression;
        c.Caption = Translate(caption);
        c.Width = width;
        c.ReadOnly = readOnly;
        return c;
    };
    std::vector<TDesignColumn> columns{
        column("code", "Projekt-Code", 90, true),
        column("beschrieb", "Projektbeschrieb", 220, true),
        column("betreffend", "Betreffend", 180, true),
        column("typ", "Projekttyp", 110, false),
        column("projektleiter", "Projektleiter", 140, false),
    };
    // The index 3 means the "typ" entry above, so moving or inserting columns before it must
    // change the index too. With no dbmMultilizer the renderer stays null.
    columns[3].Renderer = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    return columns;
}

TFormClass ProjektListFormClass() { return ProvidedFormClass<TfrmProjektList>(); }

}  // namespace kalmor
