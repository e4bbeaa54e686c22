/*
 * Builds a grid over a list handle from a table of column descriptions, and offers a small helper
 * for following one element. The editing flag decides both the grid's options and whether its
 * columns are read-only, so the two agree.
 */
#include "gui/business/system/SettingsGrids.h"

#include "binding/KernListHandles.h"
#include "binding/xonKernGrid.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernGridView.h"
#include "kern/KernElement.h"
#include "kern/KernSubscription.h"

namespace kalmor {

TKernObjectGrid* SettingsGrid(QWidget* parent, const char* name, TKernListHandle& handle,
                              const std::vector<TSettingsColumn>& columns, bool editing) {
    auto* grid = new TKernObjectGrid(parent, name);
    grid->setObjectName(name);
    TxonKernGrid& rules = grid->Grid();
    const uint32_t options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing;
    rules.SetOptions(editing ? options | goEditing | goTabs | goAlwaysShowEditor : options | goRowSelect | goColMoving);
    rules.DefaultRowHeight = 17;
    rules.SetShowSummary(false);
    // This leading column gets no title or expression, so columns[0] of the caller becomes the
    // grid column after it.
    rules.AddColumn()->SetWidth(17);
    for (const TSettingsColumn& c : columns) {
        xongrid::TKernGridColumn* column = rules.AddColumn();
        column->Title().SetCaption(Translate(c.Title));
        column->KernProperties().SetExpression(c.Expression);
        // A null renderer leaves the column with the one it already has.
        if (c.Renderer) column->KernProperties().SetRenderer(c.Renderer);
        column->SetWidth(c.Width);
        column->SetAlignment(c.Alignment);
        column->ColReadOnly = !editing;
    }
    rules.SetKernHandle(&handle);
    return grid;
}

void WatchShown(TKernElement* element, TKernSubscriber* subscriber) {
    // Does nothing unless both pointers are set, so a renderer may call it with no current
    // element; it listens for EventValueChanged alone.
    if (element && subscriber) element->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
}

}  // namespace kalmor
