/*
 * Supplies the fixed columns of the employee list and the class entry through which the form is
 * created; the grid and its data come from the base class.
 */
#include "gui/business/users/frmBearbeiterList.h"

#include "app/dbmMultilizerU.h"
#include "gui/business/core/frmUserEintragList.h"

namespace kalmor {

TfrmBearbeiterList::TfrmBearbeiterList() { setObjectName("frmBearbeiterList"); }

std::vector<TDesignColumn> TfrmBearbeiterList::DesignColumns() {
    // Without the translation module the renderer stays null, and the two columns are set up
    // without one.
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    return {ListColumn("name", "Name", 180),
            ListColumn("kuerzel", "Kürzel", 70),
            ListColumn("stufe", "Stufe", 90, translate),
            ListColumn("aktiv", "aktiv?", 45, translate),
            ListColumn("eintrittper", "Eintritt", 75),
            ListColumn("austrittper", "Austritt", 75)};
}

TFormClass BearbeiterListFormClass() { return ProvidedFormClass<TfrmBearbeiterList>(); }

}  // namespace kalmor
