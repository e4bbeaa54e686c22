/*
 * Keeps one voucher per reference member: building a new one first deletes the voucher found there
 * together with its lines.
 */
#include "business/accounting/Belege.h"

#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

void DropBeleg(TKernObjectReference* member) {
    auto* old = dynamic_cast<TBeleg*>(member->GetKernObject());
    // A member that is empty or holds an object of another class is left as it is.
    if (!old) return;
    member->SetKernObject(nullptr);
    // The lines are collected first, since deleting them may change the list the index runs over.
    std::vector<TKernObject*> lines;
    TKernMultiLink* list = old->BuchungenMember();
    for (int i = 0; i < list->Count(); ++i) lines.push_back(list->GetKernObject(i));
    for (TKernObject* line : lines) line->Delete();
    old->Delete();
}

TBeleg* NewBeleg(TKernObjectReference* member, TKernObject* owner) {
    DropBeleg(member);
    auto* voucher = TKernObject::CreateOfClass<TBeleg>(owner->GetKernSystem());
    voucher->RechnungMember()->SetKernObject(owner);
    member->SetKernObject(voucher);
    return voucher;
}

TBuchung* NewBuchung(TBeleg* voucher, bool credit, const std::string& text, bool first) {
    auto* line = TKernObject::CreateOfClass<TBuchung>(voucher->GetKernSystem());
    line->IstHabenMember()->SetAsBoolean(credit);
    line->BuchungsTextMember()->SetAsString(text);
    // The front position needs the voucher's own list; appending sets the link from the line.
    if (first) voucher->BuchungenMember()->InsertKernObject(0, line);
    else line->SetBelegObject(voucher);
    return line;
}

}  // namespace kalmor
