#pragma once
// A report space for the invoice proposals: a folder of projects, and the
// members of entries set by name.
#include <string>

#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {

struct ProposalSpace : ReportSpace {
    TOrdner* folder = nullptr;

    ProposalSpace() {
        folder = space.New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString("Projekt");
    }
    static void Set(TKernObject* o, const char* member, const Variant& value) {
        static_cast<TKernAttribute*>(o->MemberByName(member))->SetAsVariant(value);
    }
    static void Link(TKernObject* o, const char* member, TKernObject* target) {
        static_cast<TKernObjectReference*>(o->MemberByName(member))->SetKernObject(target);
    }
    // An amount in hundredths.
    static Variant Chf(int64_t cents) { return Variant(Currency::FromScaled(cents * 100)); }
    static Variant Day(int month, int day) { return Variant::FromDateTime(EncodeDate(2026, month, day)); }
};

}  // namespace kalmor::test
