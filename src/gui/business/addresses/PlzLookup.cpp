/*
 * Completes an address from the postcode directory when a postcode or a place is typed. Each
 * lookup fetches the matching directory entries by an SQL condition, settles on one directly or
 * through the handed-in chooser, and copies its fields into the address. When no entry fits, the
 * typed text itself is stored, and for a place the pair may first be added to the directory.
 */
#include "gui/business/addresses/PlzLookup.h"

#include <memory>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/UpdateDbTracker.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/frmPlz.h"
#include "gui/business/addresses/AddressGrids.h"
#include "gui/business/addresses/AddressToolRules.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

// The fetched list belongs to the caller and is freed with the unique_ptr, so an entry must be
// taken from it while the list is still held.
std::unique_ptr<TKernObjectList> Matches(TKernSystem* system, const std::string& condition) {
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, TPlzEintrag::StaticClass()));
    system->FetchObjectsBySQLCondition(list.get(), system->GetSystemRTInfo()->FindClassByExpressionName("PlzEintrag"),
                                       condition, "");
    return list;
}

TPlzEintrag* At(TKernObjectList& list, int index) { return dynamic_cast<TPlzEintrag*>(list.GetKernObject(index)); }

}  // namespace

TPlzLookupDialogs DefaultPlzLookupDialogs(TKernSystem* system) {
    TPlzLookupDialogs dialogs;
    dialogs.Choose = [system](TKernObjectList& matches) { return ChoosePlzEintrag(system, &matches); };
    dialogs.Confirm = AskYesNo;
    return dialogs;
}

void ApplyPlzEintrag(TAdresse* address, TPlzEintrag* entry) {
    address->PlzMember()->SetAsString(entry->PLZMember()->GetAsString());
    address->OrtMember()->SetAsString(entry->OrtMember()->GetAsString());
    address->KantonMember()->SetAsString(entry->KantonMember()->GetAsString());
    address->LandMember()->SetAsString(entry->LandMember()->GetAsString());
}

void PlzTyped(TKernSystem* system, TAdresse* address, const std::string& typed, const TPlzLookupDialogs& dialogs) {
    // The typed text is quoted before it enters the condition, so a quote sign in it stays part of
    // the value.
    std::unique_ptr<TKernObjectList> found = Matches(system, "plz = " + SqlHelper().QuotedString(typed));
    if (found->Count() == 0) {
        address->PlzMember()->SetAsString(typed);
        return;
    }
    // A single match is taken without asking. With several, a cancelled choice gives nullptr and
    // the address stays as it was.
    TPlzEintrag* entry = found->Count() == 1 ? At(*found, 0) : dialogs.Choose(*found);
    if (entry) ApplyPlzEintrag(address, entry);
}

void OrtTyped(TKernSystem* system, TAdresse* address, const std::string& typed, const TPlzLookupDialogs& dialogs) {
    if (typed.empty()) {
        address->OrtMember()->SetAsString("");
        return;
    }
    // The place is compared by its beginning, so "Bern" can also find longer names that start with
    // it.
    std::unique_ptr<TKernObjectList> found = Matches(system, StartsWithLiteralCondition("ort", typed));
    const std::string plz = address->PlzMember()->GetAsString();
    const int count = found->Count();
    TPlzEintrag* taken = nullptr;
    bool offer = false;
    // The postcode decides the case. Without one, a single match is taken and several go to the
    // chooser; with none found, nothing is offered, as the pair would lack its postcode.
    if (plz.empty() && count == 1) {
        taken = At(*found, 0);
    } else if (plz.empty() && count > 1) {
        taken = dialogs.Choose(*found);
    } else if (count == 0) {
        offer = !plz.empty();
    } else {
        // With a postcode, the first match carrying the same one wins. For "3000" and "Bern",
        // matches with 3001 and 3000 give the second; with 3001 alone the pair is offered as new.
        for (int i = 0; i < count && !taken; ++i)
            if (At(*found, i) && At(*found, i)->PLZMember()->GetAsString() == plz) taken = At(*found, i);
        offer = !taken;
    }
    if (taken) {
        ApplyPlzEintrag(address, taken);
        return;
    }
    // The right is checked first, so a user who may not create entries is not asked.
    if (offer && TBusinessClassesRoot::CheckCreate(TPlzEintrag::StaticClass(), BusinessSession()) &&
        dialogs.Confirm(Format(Translate("Wollen Sie %s, %s in das Verzeichnis aufnehmen?"), {plz, typed}))) {
        auto* entry = static_cast<TPlzEintrag*>(system->CreateNewObjectByExpressionName("PlzEintrag"));
        entry->PLZMember()->SetAsString(plz);
        entry->OrtMember()->SetAsString(typed);
        entry->KantonMember()->SetAsString(address->KantonMember()->GetAsString());
        entry->LandMember()->SetAsString(address->LandMember()->GetAsString());
        GetUpdateDbTracker().UpdateDatabase();
    }
    // Reached after a cancelled choice, a declined offer and a new directory entry alike.
    address->OrtMember()->SetAsString(typed);
}

}  // namespace kalmor
