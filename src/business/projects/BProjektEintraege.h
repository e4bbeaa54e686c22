#pragma once
// What the kinds of project entries (services, expenses, outlays) share with
// their common base besides the operations of the generated classes.
#include <functional>

#include "base/Variant.h"
#include "business/BusinessClasses.h"

namespace kalmor::projekte {

// The entry kind of an entry (ProjectCodes.h), -1 for anything else.
int EntryKind(const TKernObject* entry);

// A freshly derived external value of an entry: written to `WertExt`, and to
// the copy for database queries `sqlWertExt` when that is null or differs.
// Each kind's derivation of `WertExt` ends with it.
void SetDerivedWertExt(TProjektEintrag* entry, Currency value);

// The step of a kind when an entry passes between its open and its billed
// class: it freezes (billing) or clears (reopening) the kind's own values on
// the new object `to`, after the stored values were copied from `from`.
using TEntryKindStep = std::function<void(TProjektEintrag* from, TProjektEintrag* to)>;

// Replaces an entry by a new object of its other class (open to billed when
// `billing`, billed to open otherwise) and answers it: the stored values,
// custom fields and custom links pass to the new object, the accounting
// values are frozen or cleared, the kind's step runs, every link of the old
// object is emptied and the old object is deleted. It runs in a system
// context with the member-changed reactions off. When any part fails, the
// old object stays as it was, the new one is gone and the error reaches the
// caller. An entry that is already in the target state answers nullptr.
TProjektEintrag* ReplaceEntry(TProjektEintrag* entry, bool billing, const TEntryKindStep& kindStep = nullptr);

}  // namespace kalmor::projekte
