#pragma once
// Classes of the invoice tests in place of generated ones: an invoice that
// counts its returns to the recorded state (the value manipulations have
// tests of their own) and an advance whose open internal amount is its
// amount (the advance's own amounts have tests of their own).
#include "business/BusinessClasses.h"
#include "business/invoicing/BRechnung.h"
#include "kern/KernClassFactory.h"
#include "kern/KernRTInfo.h"

namespace kalmor::test {

class TCountingRechnung : public TRechnung {
    KERN_CLASS(TCountingRechnung, TRechnung)
public:
    using TRechnung::TRechnung;
    void ManipulateToOriginalState() override { ++originalStates; }
    int originalStates = 0;
};

class TPlainVorschuss : public TVorschuss {
    KERN_CLASS(TPlainVorschuss, TVorschuss)
public:
    using TVorschuss::TVorschuss;
    void DeriveInternBetragOffen(TKernElement*, bool subscribe) override {
        if (subscribe && InternBetragOffenSubscriber_) BetragMember()->DefaultSubscribe(InternBetragOffenSubscriber_.get(), RequestReevaluate);
        InternBetragOffenMember()->SetAsCurrency(rechnung::AmountOf(BetragMember()));
    }
};

inline TKernGeneratedClassInstaller InvoiceStandInInstaller() {
    RegisterKernClassFactory(KernObjectClassFactory<TCountingRechnung>());
    RegisterKernClassFactory(KernObjectClassFactory<TPlainVorschuss>());
    return [](TKernGeneratedClassList& classes) {
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            if (d->ModelClassName == "Rechnung") d->Class = TCountingRechnung::StaticClass();
            if (d->ModelClassName == "Vorschuss") d->Class = TPlainVorschuss::StaticClass();
        }
    };
}

}  // namespace kalmor::test
