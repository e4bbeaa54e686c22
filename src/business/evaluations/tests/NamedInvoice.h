#pragma once
// An invoice whose service value and discount the test names (LeistWertExt,
// TotalRabatt) instead of deriving them from its entries; its value date is
// the stored one. Put in place of Rechnung with ReplacedClasses
// (business/tests/AnsweredUser.h), its factory registered.
#include "business/BusinessClasses.h"
#include "kern/KernMember.h"

namespace kalmor::test {

class TNamedInvoice : public TRechnung {
    KERN_CLASS(TNamedInvoice, TRechnung)
public:
    using TRechnung::TRechnung;
    Currency LeistWertExt{}, TotalRabatt{};
    void DeriveLeistWertExt(TKernElement*, bool) override { LeistWertExtMember()->SetAsCurrency(LeistWertExt); }
    void DeriveTotalRabattBetrag(TKernElement*, bool) override { TotalRabattBetragMember()->SetAsCurrency(TotalRabatt); }
    void DeriveValutaDatum(TKernElement*, bool) override {
        ValutaDatumMember()->SetAsDateTime(xValutaDatumMember()->IsNull() ? 0 : xValutaDatumMember()->GetAsDateTime());
    }
};

}  // namespace kalmor::test
