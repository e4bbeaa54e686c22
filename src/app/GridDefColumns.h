#pragma once
// A stored grid definition made from the columns an object grid shows now
// after its fixed ones, in their order: for each column its expression, its title in the current
// language, width, alignment, summing, sort order, representation and, when
// it differs from the expression, the writeable expression. The list view
// makes one so before its columns are edited.
namespace kalmor {

class TGridDef;
class TKernSystem;
class TxonKernCustomGrid;

TGridDef* GridDefFromColumns(TKernSystem* system, TxonKernCustomGrid& grid);

}  // namespace kalmor
