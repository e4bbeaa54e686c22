// What the units of typed links share: the session, creation rights,
// creatable class names, the first object of a class, objects of a value.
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

namespace links {

TQorSession* Session() { return glbProjekt::Session(); }

bool MayCreate(TKernClassRTInfo* classInfo, TKernSubscriber* subscriber) {
    TQorSession* session = Session();
    return session && classInfo && TBusinessClassesRoot::CheckCreate(classInfo->GetObjectClass(), session, subscriber);
}

// Comma text of the expression names of the non-abstract classes of the
// object space's class list that conform to one of the classes (class by
// class) and that the user may create.
std::string CreateableClassNames(TKernObject* anyObject, const std::vector<TKernClassRTInfo*>& bases,
                                 TKernSubscriber* subscriber) {
    TKernClassRTInfoList& classes = anyObject->GetKernClassRTInfo()->GetSystemRTInfo()->GetClasses();
    std::string text;
    for (TKernClassRTInfo* base : bases) {
        if (!base) continue;
        for (int32_t i = 0; i < classes.Count(); ++i) {
            TKernClassRTInfo* c = classes.GetClass(i);
            if (c->GetIsAbstract() || !c->ConformsTo(base) || !MayCreate(c, subscriber)) continue;
            text += (text.empty() ? "" : ",") + c->GetExpressionName();
        }
    }
    return text;
}


void AddObjects(TKernElement* value, TKernObjectList* list) {
    if (auto* l = dynamic_cast<TKernObjectList*>(value)) {
        for (int i = 0; i < l->Count(); ++i) list->AddId(l->GetObjectId(i));
    } else if (auto* ref = dynamic_cast<TKernObjectReference*>(value)) {
        if (ref->GetObjectId()) list->AddId(ref->GetObjectId());
    } else if (auto* object = dynamic_cast<TKernObject*>(value)) {
        list->AddKernObject(object);
    }
}

TKernClassRTInfo* FirstClass(TBATypeList* types) { return types->Count() > 0 ? types->Items(0) : nullptr; }

}  // namespace links

}  // namespace kalmor
