// Link objects: entries that themselves join two entries.
#include "business/links/BLinks.h"

#include <cassert>
#include <cmath>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "persistence/sql/SqlRegex.h"

namespace kalmor {

// An entry that itself joins two entries.

TKernSingleLink* TLinkEintrag::LinkEndB() { return nullptr; }
// By default a link entry has no ends; subclasses return theirs. Either may be null, so the text
// methods below test both.
TKernSingleLink* TLinkEintrag::LinkEnd() { return nullptr; }

// Shows the icon of the entry at LinkEnd; LinkEndB plays no part. An end that is missing, empty or
// holds no TEintrag leads to the class icon.
int32_t TLinkEintrag::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    TKernSingleLink* end = LinkEnd();
    Subscribe(end, subscriber, requestedEvent);
    if (auto* entry = dynamic_cast<TEintrag*>(end ? end->GetKernObject() : nullptr)) {
        // The end itself is already watched for a change of partner; this adds changes to the
        // partner's own icon.
        Subscribe(entry->IconIndexMember(), subscriber, requestedEvent);
        return entry->IconIndexMember()->GetAsInteger();
    }
    return GetClassIconIndexOf(ClassType());
}

// Joins the texts of both ends, with LinkEndB first: "Y" there and "X" at LinkEnd give "Y, X". A
// single filled end appears without a comma, and two empty ends give an empty text.
std::string TLinkEintrag::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    TKernObject* b = LinkEndB() ? LinkEndB()->GetKernObject() : nullptr;
    TKernObject* a = LinkEnd() ? LinkEnd()->GetKernObject() : nullptr;
    if (a && b) return b->GetStringRepresentation(representation) + ", " + a->GetStringRepresentation(representation);
    if (b) return b->GetStringRepresentation(representation);
    if (a) return a->GetStringRepresentation(representation);
    return "";
}

void TLinkEintrag::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                   int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // Watches each existing end and the text of the object it holds, so both a new partner and a
    // renamed one are noticed.
    for (TKernSingleLink* end : {LinkEndB(), LinkEnd()}) {
        if (!end) continue;
        Subscribe(end, subscriber, requestedEvent);
        if (TKernObject* entry = end->GetKernObject())
            entry->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
    }
}

// Permits creation without looking at the session, and leaves the flag argument unchanged.
bool TLinkEintrag::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

}  // namespace kalmor
