#include "app/GridDefColumns.h"

#include "binding/xonKernGrid.h"
#include "business/BusinessClasses.h"
#include "kern/KernSystem.h"

namespace kalmor {

TGridDef* GridDefFromColumns(TKernSystem* system, TxonKernCustomGrid& grid) {
    auto* definition = static_cast<TGridDef*>(system->CreateNewObjectByExpressionName("GridDef"));
    xongrid::TKernGridColumns& columns = grid.Columns();
    for (int i = grid.GetFixedCols(); i < columns.Count(); ++i) {
        xongrid::TKernGridColumn* column = columns.GetItem(i);
        auto* col = static_cast<TGridColDef*>(system->CreateNewObjectByExpressionName("GridColDef"));
        col->griddefMember()->SetKernObject(definition);
        const std::string expression = column->KernProperties().GetExpression();
        col->ExpressionMember()->SetAsString(expression);
        const std::string writeable = column->GetWriteableExpression();
        if (writeable != expression) col->WriteableExpressionMember()->SetAsString(writeable);
        col->TitelMember()->SetAsString(column->Title().GetCaption());
        col->BreiteMember()->SetAsInteger(column->GetWidth());
        col->AlignmentMember()->SetAsInteger(static_cast<int32_t>(column->GetAlignment()));
        col->SummiertMember()->SetAsBoolean(column->GetSummed());
        col->RepresentationMember()->SetAsInteger(column->KernProperties().GetRepresentation());
        col->SortOrderMember()->SetAsInteger(static_cast<int32_t>(column->GetOrder()));
    }
    return definition;
}

}  // namespace kalmor
