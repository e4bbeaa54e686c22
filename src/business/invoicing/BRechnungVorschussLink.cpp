// Advances on invoices: the share of each deducted advance that an open
// invoice takes (earlier advances of the same sign first, credits of the
// opposite sign enlarging what may be covered), the net and gross amounts of
// the link objects (computed live on an open invoice, from the frozen amount
// on a billed one), and the link types that show an invoice's services,
// expenses and advances. Reading any of them never saves, not even where
// the invoice's amounts they read derive its total rows.
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/invoicing/Advances.h"
#include "business/invoicing/BRechnung.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/links/LinkRoles.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

using projekte::IsTrue;
using vorschuss::IsNetto;
using vorschuss::Ratio;
using vorschuss::Read;

namespace {

int Sign(Currency c) { return c.Scaled < 0 ? -1 : 1; }

// The open amount of an advance in the basis (net or gross) of another.
Currency OpenIn(TVorschuss* w, bool nettoBasis, TRechnung* invoice, TKernSubscriber* s) {
    const Currency open = Read(w->InternBetragOffenMember(), s);
    const bool netto = IsNetto(w, s);
    if (netto == nettoBasis) return open;
    const Currency netAmount = Read(w->NettoBetragMember(), s);
    const Currency grossAmount = Read(w->BruttobetragMember(), s);
    if (nettoBasis) return grossAmount.Scaled == 0 ? Currency{} : rechnung::Rounded(invoice, Ratio(open, netAmount, grossAmount), s);
    return netAmount.Scaled == 0 ? Currency{} : rechnung::Rounded(invoice, Ratio(open, grossAmount, netAmount), s);
}

// The invoice's deducted advances, loaded in one fetch.
TKernMultiLink* LoadedAdvances(TRechnung* invoice, TKernSubscriber* s) {
    TKernMultiLink* links = invoice->VorschuesseMember();
    Subscribe(links, s, RequestResubscribe);
    if (links->Count() > 0) links->EnsureRange(0, links->Count() - 1);
    return links;
}

}  // namespace

Currency TRechnung::GetVorschussAnteil(TVorschuss* vorschuss, TKernSubscriber* subscriber, bool subscribe) {
    const TReadsWithoutSave noSave;  // the invoice amounts read here derive its rows
    TKernSubscriber* s = subscribe ? subscriber : nullptr;
    if (!vorschuss) return Currency{};
    const int sign = Sign(Read(vorschuss->BetragMember(), s));
    const bool netto = IsNetto(vorschuss, s);
    TKernMultiLink* advances = LoadedAdvances(this, s);
    Currency before, opposite, own;
    bool passed = false;
    for (int i = 0; i < advances->Count(); ++i) {
        auto* w = dynamic_cast<TVorschuss*>(advances->GetKernObject(i));
        if (!w) continue;
        const Currency g = OpenIn(w, netto, this, s);
        if (w == vorschuss) {
            own = g;
            passed = true;
        } else if (Sign(g) != sign) {
            opposite = curr::Add(opposite, g);
        } else if (!passed) {
            before = curr::Add(before, g);
        }
    }
    Subscribe(vorschuss->ausgleichenMember(), s, RequestResubscribe);
    if (IsTrue(vorschuss->ausgleichenMember())) return own;
    Currency basis = Read(netto ? BetragNettoMember() : BetragBruttoMember(), s);
    if (Sign(basis) != sign) basis = Currency{};
    const Currency rest = curr::Sub(curr::Sub(basis, opposite), before);
    if (Sign(rest) != sign) return Currency{};
    return curr::Abs(rest) <= curr::Abs(own) ? rest : own;
}

// ------------------------------------------------------------ link objects

// No net share is entered on a new link.
void TRechnungVorschussLink::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    xBetragNettoMember()->SetToNull();
}

TKernObject* TRechnungVorschussLink::ModifOwner() { return VorschuesseObject(); }

void TRechnungVorschussLink::DeriveBetragNetto(TKernElement*, bool subscribe) {
    const TReadsWithoutSave noSave;  // the invoice amounts read here derive its rows
    TKernSubscriber* s = subscribe ? BetragNettoSubscriber_.get() : nullptr;
    Subscribe(RechnungenMember(), s, RequestResubscribe);
    Subscribe(VorschuesseMember(), s, RequestResubscribe);
    TRechnung* invoice = RechnungenObject();
    TVorschuss* advance = VorschuesseObject();
    Currency result;
    if (invoice && advance) {
        const bool netto = IsNetto(advance, s);
        Currency share;
        if (rechnung::IsBilled(invoice, s)) {
            Subscribe(xBetragNettoMember(), s, RequestResubscribe);
            if (!xBetragNettoMember()->IsNull()) {
                BetragNettoMember()->SetAsCurrency(xBetragNettoMember()->GetAsCurrency());
                return;
            }
            share = Read(BetragMember(), s);
        } else {
            share = invoice->GetVorschussAnteil(advance, s, s != nullptr);
        }
        if (!netto) share = Ratio(share, Read(advance->NettoBetragMember(), s), Read(advance->BruttobetragMember(), s));
        result = share.Scaled == 0 ? share : rechnung::Rounded(invoice, share, s);
    }
    BetragNettoMember()->SetAsCurrency(result);
}

namespace {

// The gross of a net amount of a net advance. When this link is the last
// one with a net amount and the advances cover the invoice's net amount, it
// takes what the earlier links leave of the invoice's gross amount, so that
// the gross amounts add up to the invoice's exactly.
Currency GrossOf(TRechnungVorschussLink* self, TRechnung* invoice, TVorschuss* advance, Currency net, TKernSubscriber* s) {
    const Currency netAmount = Read(advance->NettoBetragMember(), s);
    if (netAmount.Scaled == 0) return Currency{};
    TKernMultiLink* advances = LoadedAdvances(invoice, s);
    Currency sum;
    TRechnungVorschussLink* lastWithAmount = nullptr;
    int lastIndex = -1;
    for (int i = advances->Count() - 1; i >= 0; --i) {
        auto* link = dynamic_cast<TRechnungVorschussLink*>(advances->GetLinkObject(i));
        if (!link) continue;
        const Currency n = Read(link->BetragNettoMember(), s);
        sum = curr::Add(sum, n);
        if (!lastWithAmount && n.Scaled != 0) {
            lastWithAmount = link;
            lastIndex = i;
        }
    }
    if (lastWithAmount == self && sum == Read(invoice->BetragNettoMember(), s)) {
        Currency earlier;
        for (int i = 0; i < lastIndex; ++i)
            if (auto* link = dynamic_cast<TRechnungVorschussLink*>(advances->GetLinkObject(i)))
                earlier = curr::Add(earlier, Read(link->BetragBruttoMember(), s));
        return curr::Sub(Read(invoice->BetragBruttoMember(), s), earlier);
    }
    return Ratio(net, Read(advance->BruttobetragMember(), s), netAmount);
}

}  // namespace

void TRechnungVorschussLink::DeriveBetragBrutto(TKernElement*, bool subscribe) {
    const TReadsWithoutSave noSave;  // the invoice amounts read here derive its rows
    TKernSubscriber* s = subscribe ? BetragBruttoSubscriber_.get() : nullptr;
    Subscribe(RechnungenMember(), s, RequestResubscribe);
    Subscribe(VorschuesseMember(), s, RequestResubscribe);
    TRechnung* invoice = RechnungenObject();
    TVorschuss* advance = VorschuesseObject();
    Currency result;
    if (invoice && advance) {
        LoadedAdvances(invoice, s);
        const bool netto = IsNetto(advance, s);
        if (rechnung::IsBilled(invoice, s)) {
            Subscribe(xBetragNettoMember(), s, RequestResubscribe);
            if (xBetragNettoMember()->IsNull()) {
                const Currency betrag = Read(BetragMember(), s);
                result = netto ? GrossOf(this, invoice, advance, betrag, s) : betrag;
            } else {
                result = Ratio(Read(advance->BruttobetragMember(), s), xBetragNettoMember()->GetAsCurrency(),
                               Read(advance->NettoBetragMember(), s));
            }
        } else {
            const Currency share = invoice->GetVorschussAnteil(advance, s, s != nullptr);
            result = netto ? GrossOf(this, invoice, advance, share, s) : share;
        }
        result = rechnung::Rounded(invoice, result, s);
    }
    BetragBruttoMember()->SetAsCurrency(result);
}

// ------------------------------------------------------------ link types

namespace {

void MakeInvoiceRoles(TLinkTyp* type, TLinkRoleSettings a, const char* bBezeichnung, const char* bEintraegeExp) {
    a.LinkPartnerExp = "";
    a.CanCreateTarget = false;
    SetWrapperRoles(type, a,
                    {.Bezeichnung = bBezeichnung, .EintraegeExp = bEintraegeExp, .TargetClassName = "Rechnung",
                     .LinkPartnerExp = ""});
}

}  // namespace

void TRechnungLeistungLinkTyp::InitializeRollen() {
    MakeInvoiceRoles(this, {.Bezeichnung = "Leistungen", .EintraegeExp = "leistungen", .TargetClassName = "Leistung",
                      .ContainerClassName = "LinkContainerLeistungInRechnung", .AlwaysCreateContainer = true, .PersistentIcon = 7, .OrderIdx = 100},
                     "Rechnung", "rechnung");
}

void TRechnungSpesenLinkTyp::InitializeRollen() {
    MakeInvoiceRoles(this, {.Bezeichnung = "Spesen", .EintraegeExp = "spesen", .TargetClassName = "Spesen",
                      .ContainerClassName = "LinkContainerSpesenInRechnung", .PersistentIcon = 8, .OrderIdx = 200}, "Rechnung",
                     "rechnung");
}

void TRechnungVorschussLinkTyp::InitializeRollen() {
    MakeInvoiceRoles(this, {.Bezeichnung = "geleistete Vorschuesse", .EintraegeExp = "vorschuesse", .TargetClassName = "Vorschuss",
                      .ContainerClassName = "LinkContainerVorschuss", .PersistentIcon = 14, .OrderIdx = 450},
                     "abgezogen auf Rechnung", "rechnungen");
}

}  // namespace kalmor
