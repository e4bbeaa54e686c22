/*
 * Supplies two display pieces to the invoicing forms: a renderer that passes its text on to a
 * named renderer of the main data module, and the ready-made grid of bookings. ShowThroughShared
 * only installs callbacks, which look the target up when a text is needed. BookingsGrid builds its
 * columns from a local table and takes their amount renderers from the caller's collection.
 */
#include "gui/business/invoicing/SharedDisplay.h"

#include "app/GridDefColumns.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "binding/KernListHandles.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernGridView.h"

namespace kalmor {

// The name is captured by value because the callback outlives this call. Looking it up for each
// text means the module may appear after the form was set up; a missing module or an unknown name
// gives the default text.
void ShowThroughShared(TKernAsStringRenderer& renderer, const std::string& sharedName) {
    renderer.OnGetAsString = [sharedName](TKernDirectElement* element, int32_t representation,
                                          const std::string& expression) {
        TQorStringRenderer* shown = dbmQOR() ? dbmQOR()->FindRenderer(sharedName) : nullptr;
        return shown ? shown->GetAsString(element, representation, expression, nullptr)
                     : xonRendererGetAsString(element, representation, expression, nullptr);
    };
    // Subscribes through the default renderer, not the named one, so a redraw depends on the
    // expression and not on anything further the named renderer might read.
    renderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                              TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
}

// The columns point to renderers obtained from shared, so a caller must clear the columns before
// that collection is destroyed, as the destructor of TfrmRechnung does.
TKernObjectGrid* BookingsGrid(QWidget* parent, TKernListHandle& bookings, TSharedColumnRenderers& shared) {
    constexpr const char* kTwoDigits = "TwoDigitCurrencyRenderer";
    auto* view = new TKernObjectGrid(parent, "grdBuchungen");
    view->setObjectName("grdBuchungen");
    TxonKernGrid& grid = view->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.DefaultRowHeight = 17;
    grid.AddColumn()->SetWidth(11);
    struct Column {
        const char* caption;
        const char* expression;
        int width;
        bool amount;
        bool readOnly;
        const char* renderer;
    };
    // The amount flag sets the alignment alone and the renderer is chosen separately: "Brutto" is
    // right-aligned but keeps the default renderer.
    const Column columns[] = {
        {"Konto", "konto", 60, false, true, ""},
        {"PK-Nr", "pknr", 60, false, true, ""},
        {"OP-Nr", "opnr", 80, false, true, ""},
        {"Text", "buchungstext", 160, false, true, ""},
        {"S/H", "if isthaben then 'H' else 'S' endif", 30, false, false, "translate"},
        {"Netto", "betrag", 80, true, true, kTwoDigits},
        {"Brutto", "betragbrutto", 80, true, false, ""},
        {"Steuer", "betragsteuer", 70, true, true, kTwoDigits},
        {"St.Code", "mwstcode", 50, false, true, ""},
        {"KST", "kostenstelle", 60, false, false, ""},
    };
    for (const Column& c : columns) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->Title().SetCaption(Translate(c.caption));
        column->KernProperties().SetExpression(c.expression);
        column->SetWidth(c.width);
        column->ColReadOnly = c.readOnly;
        if (c.amount) {
            column->SetAlignment(TKernAlignment::Right);
            column->Title().SetAlignment(TKernAlignment::Right);
        }
        // "translate" is a marker of this table and not a name to look up: it makes the letters H
        // and S pass through the translating renderer, or the default one without that module. An
        // empty name leaves the column's renderer untouched.
        if (std::string(c.renderer) == "translate")
            column->KernProperties().SetRenderer(dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr);
        else if (*c.renderer)
            column->KernProperties().SetRenderer(shared.Find("dbmQOR", c.renderer));
    }
    grid.SetKernHandle(&bookings);
    return view;
}

}  // namespace kalmor
