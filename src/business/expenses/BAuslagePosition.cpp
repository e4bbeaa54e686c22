// Outlay positions: item lines of an outlay (quantity, internal value per
// unit in the outlay's input currency, text) whose values the outlay sums.
// The external value per unit follows the outlay: its ratio of external to
// internal value per unit, or its margin.
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

namespace {

int64_t Quantity(TAuslagePosition* p, TKernSubscriber* s) {
    Subscribe(p->AnzahlMember(), s, RequestReevaluate);
    return p->AnzahlMember()->IsNull() ? 0 : p->AnzahlMember()->GetAsInteger();
}

TAuslage* OutlayOf(TAuslagePosition* p, TKernSubscriber* s) {
    Subscribe(p->AuslageMember(), s, RequestResubscribe);
    return p->AuslageObject();
}

// The outlay's input currency: its own, else its currency.
TWaehrung* InputCurrency(TAuslage* outlay, TKernSubscriber* s) {
    for (TKernObjectReference* link : {static_cast<TKernObjectReference*>(outlay->EingabeWaehrungMember()),
                                       static_cast<TKernObjectReference*>(outlay->WaehrungMember())}) {
        Subscribe(link, s, RequestResubscribe);
        if (auto* currency = dynamic_cast<TWaehrung*>(link->GetKernObject())) return currency;
    }
    return nullptr;
}

}  // namespace

void TAuslagePosition::InitializeNew() {
    TUserEintrag::InitializeNew();
    AnzahlMember()->SetAsInteger(1);
    xWertProEinheitExtMember()->SetToNull();
}

void TAuslagePosition::DeriveWertInt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertIntSubscriber_.get() : nullptr;
    WertIntMember()->SetAsCurrency(curr::MulInt(ReadAmount(WertProEinheitIntMember(), s), Quantity(this, s)));
}

void TAuslagePosition::DeriveWertProEinheitExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertProEinheitExtSubscriber_.get() : nullptr;
    Subscribe(xWertProEinheitExtMember(), s, RequestReevaluate);
    const Currency own = ReadAmount(WertProEinheitIntMember(), s);
    Currency value = own;
    TAuslage* outlay = OutlayOf(this, s);
    if (!xWertProEinheitExtMember()->IsNull()) {
        value = xWertProEinheitExtMember()->GetAsCurrency();
    } else if (outlay) {
        Subscribe(outlay->MarginMember(), s, RequestReevaluate);
        if (outlay->MarginMember()->IsNull()) {
            // Per unit: the position's price scaled by the outlay's ratio of
            // external to internal value per unit.
            const Currency outlayInt = ReadAmount(outlay->WertProEinheitIntMember(), s);
            if (outlayInt != Currency{})
                value = RoundToCurrency(InputCurrency(outlay, s), s,
                                        curr::MulDiv(own, ReadAmount(outlay->WertProEinheitExtMember(), s).Scaled, outlayInt.Scaled));
        } else {
            const Currency margin = ReadAmount(outlay->MarginMember(), s);
            Subscribe(outlay->IsBruttoMember(), s, RequestReevaluate);
            // Gross: the net price (without the purchase VAT) times the
            // margin, rounded once.
            value = projekte::IsTrue(outlay->IsBruttoMember())
                        ? curr::MulDiv(own, margin.Scaled * 100, 1000000 + ReadAmount(outlay->MWSTSatzEKMember(), s).Scaled)
                        : curr::Mul(margin, own);
        }
    }
    WertProEinheitExtMember()->SetAsCurrency(value);
}

void TAuslagePosition::DeriveWertExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtSubscriber_.get() : nullptr;
    WertExtMember()->SetAsCurrency(curr::MulInt(ReadAmount(WertProEinheitExtMember(), s), Quantity(this, s)));
}

// A position put on an outlay without an order index comes last.
void TAuslagePosition::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender != AuslageMember()) return;
    TAuslage* outlay = AuslageObject();
    if (outlay && !OrderIdxMember()->IsNull() && OrderIdxMember()->GetAsInteger() != 0) return;
    if (outlay) OrderIdxMember()->SetAsInteger(GetNextOrderIdx(outlay->PositionenMember(), "orderidx"));
}

TKernObject* TAuslagePosition::ModifOwner() { return AuslageObject(); }

// Reading is open; without an outlay everything is. Deleting follows the
// outlay's internal and external values; every other right is the outlay's
// for the same member, and a write the outlay refuses stays refused.
void TAuslagePosition::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                    TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    result = right == kRightRead;
    TAuslage* outlay = OutlayOf(this, subscriber);
    if (!outlay) {
        result = true;
        return;
    }
    if (right == kRightDelete) {
        result = outlay->CheckRight(session, kRightWrite, "xWertIntFW", subscriber) &&
                 outlay->CheckRight(session, kRightWrite, "xWertExt", subscriber);
        if (!result) isFinal = true;
        return;
    }
    result = outlay->CheckRight(session, right, memberName, subscriber);
    if (right == kRightWrite && !result) isFinal = true;
}

bool TAuslagePosition::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    return session && CheckCreate(TAuslage::StaticClass(), session, subscriber);
}

bool TAuslagePosition::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                       bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (text::UpperCase(membName) != "AUSLAGE" || newValue) return true;
    return projekte::Refuse(this, "CheckLinkMember", raiseException,
                            "Auslageposition kann nicht von Auslage getrennt werden.");
}

std::string TAuslagePosition::GetStringRepresentation(int32_t) {
    return TextMember()->GetAsString() + ", " + WertIntMember()->GetStringRepresentation(1);
}

void TAuslagePosition::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(TextMember(), subscriber, requestedEvent);
    Subscribe(WertIntMember(), subscriber, requestedEvent);
}

int32_t TAuslagePosition::GetClassIconIndex() { return 18; }

}  // namespace kalmor
