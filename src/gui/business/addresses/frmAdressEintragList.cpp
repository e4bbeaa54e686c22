/*
 * Gives the generic list form its address columns by turning a constant table of expression,
 * caption and width into design columns when the base asks for them.
 */
#include "gui/business/addresses/frmAdressEintragList.h"

#include "foundation/TranslationManager.h"

namespace kalmor {

TfrmAdressEintragList::TfrmAdressEintragList() { setObjectName("frmAdressEintragList"); }

std::vector<TDesignColumn> TfrmAdressEintragList::DesignColumns() {
    struct Column {
        const char* expression;
        const char* caption;
        int width;
    };
    // The table keeps the untranslated captions and is set up once; Translate runs at each call.
    static const Column columns[] = {
        {"self", "Name / Firma", 180},      {"zusatz", "Zusatz", 150},         {"standardadresse", "Adresse", 150},
        {"standardPLZ", "PLZ", 50},         {"standardOrt", "Ort", 100},       {"standardtelefon", "Telefon", 100},
        {"standardmobile", "Mobile", 100},
    };
    std::vector<TDesignColumn> design;
    for (const Column& c : columns) {
        TDesignColumn column;
        column.Expression = c.expression;
        column.Caption = Translate(c.caption);
        column.Width = c.width;
        design.push_back(column);
    }
    return design;
}

TFormClass AdressEintragListFormClass() { return ProvidedFormClass<TfrmAdressEintragList>(); }

}  // namespace kalmor
