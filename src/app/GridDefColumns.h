#pragma once
// Stored grid definitions (TGridDef, its TGridColDef columns) and the
// columns of an object grid, both ways.
//
// A stored grid definition made from the columns an object grid shows now
// after its fixed ones, in their order: for each column its expression, its title in the current
// language, width, alignment, summing, sort order, representation and, when
// it differs from the expression, the writeable expression. The list view
// makes one so before its columns are edited.
//
// A grid definition on the columns, as the generic list view and the address
// picker read it: the column definitions in OrderIdx order with their
// values (ReadGridColDef; with a subscriber each member read is watched),
// what a column shows of its plan (alignment, title with its alignment,
// colour and font, width, representation, expression, colours or colour
// expressions read under the user's read rights, font, renderer:
// ApplyShownColumn), and the renderers of the main data module that a
// definition names as "dbmQOR.<name>" (TSharedColumnRenderers). What only
// the list view uses (the writeable expression, sums, read-only, tab stop,
// named controls) its form sets itself. The rules of the texts are
// binding/GridDefRules.h.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "binding/GridDefRules.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class TGridColDef;
class TGridDef;
class TKernSubscriber;
class TKernSystem;
class TQorStringRenderer;
class TxonKernCustomGrid;

TGridDef* GridDefFromColumns(TKernSystem* system, TxonKernCustomGrid& grid);

namespace xongrid {
class TKernGridColumn;
}

// The column definitions of the definition in OrderIdx order.
std::vector<TGridColDef*> OrderedColumnDefs(TGridDef* definition);
// The values of one column definition; Titel is the title in the current
// language as stored.
TGridColDefValues ReadGridColDef(TGridColDef* definition, TKernSubscriber* watch = nullptr);
// PlanGridColumns over the ordered column definitions of the definition.
TGridPlan PlanGridDef(TGridDef* definition, const std::vector<TGridColDefValues>& values,
                      const std::function<bool(const std::string&)>& visible);

TKernAlignment AlignmentOf(int value);

// The renderers of the main data module as grid columns and single
// controls (whose element is their handle's holder) use them, one bridge
// per renderer, kept as long as this object.
class TSharedColumnRenderers {
public:
    // The renderer of "dbmQOR.<component>"; nullptr for another owner or
    // an unknown name.
    TKernAsStringRenderer* Find(const std::string& owner, const std::string& component);
    // The shared renderer behind a bridge of this kind; nullptr for any
    // other renderer.
    static TQorStringRenderer* SharedOf(TKernRenderer* renderer);

private:
    std::map<std::string, std::unique_ptr<TKernAsStringRenderer>> bridges_;
};

// Sets what the column shows of its plan; renderer nullptr: none.
void ApplyShownColumn(xongrid::TKernGridColumn& column, const TGridColumnPlan& plan, TKernAsStringRenderer* renderer);

}  // namespace kalmor
