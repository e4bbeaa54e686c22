/*
 * Answers what the entry detail form has to know before it builds a control. The functions for
 * additional fields look a type code up in one table, so expression and row height agree on which
 * codes exist. The folder functions evaluate expressions in the object model and hand back plain
 * vectors of borrowed pointers: KeywordFolders finds the groups, Keywords the choices in one of
 * them, and KeywordGroupHeight the space they take. A subscriber passed in together with
 * resubscribe is tied to what the visibility and keyword results were read from, so that a change
 * can trigger a new run.
 */
#include "gui/business/core/UserEintragRules.h"

#include <exception>
#include <iterator>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

struct TFieldType {
    const char* Word;
    int Height;
};
// By code: the value expression's type word and the row's height.
constexpr TFieldType kFieldTypes[] = {
    {"", 24},     {"Bool", 24}, {"Int", 24},  {"Int", 24},  {"Curr", 24},
    {"Date", 24}, {"Blob", 69}, {"Blob", 125}, {"Obj", 24}, {"Int", 24},
};

// A code outside the table, such as -1 or 10, yields null; the callers turn that into an empty
// expression and a height of 0.
const TFieldType* FieldType(int code) {
    return code >= 0 && code < static_cast<int>(std::size(kFieldTypes)) ? &kFieldTypes[code] : nullptr;
}

// Copies the list's objects of class T in list order and leaves out the others. A null element or
// one that is no object list gives an empty vector. The pointers stay owned by the object model.
template <class T>
std::vector<T*> ObjectsOf(TKernElement* list) {
    std::vector<T*> objects;
    auto* objectList = dynamic_cast<TKernObjectList*>(list);
    if (!objectList) return objects;
    for (int i = 0; i < objectList->Count(); ++i)
        if (auto* object = dynamic_cast<T*>(objectList->GetKernObject(i))) objects.push_back(object);
    return objects;
}

// A personal folder at or above the folder that is assigned to users, none
// of them the logged-in one.
bool BelowOthersPersonalFolder(TOrdner* folder, TProjektbearbeiter* login) {
    for (TAbstractOrdner* at = folder; at; at = at->ParentordnerObject()) {
        // A personal folder without users, or with the login among them, does not end the search:
        // one further up may still belong to others. Without a login, the first personal folder
        // that has users counts.
        auto* personal = dynamic_cast<TPersoenlicherOrdner*>(at);
        if (!personal) continue;
        TKernMultiLink* users = personal->AbstractUserAsRootMember();
        if (users->Count() > 0 && (!login || users->IndexOf(login) < 0)) return true;
    }
    return false;
}

}  // namespace

namespace {

// Whether the name, put between single quotes, is read back as the whole
// text literal unchanged.
bool FitsTextLiteral(const std::string& name) {
    size_t backslashes = 0;
    for (const char c : name) {
        if (c == '\'' || c == '\n' || c == '\r') return false;
        // Only the run at the very end matters, so another character resets the count: a name
        // ending in one backslash gives 1 and is refused, one ending in two gives 2 and passes.
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return backslashes % 2 == 0;
}

}  // namespace

std::string ZusatzfeldValueExpression(int fieldType, const std::string& fieldName) {
    const TFieldType* type = FieldType(fieldType);
    if (!type || !FitsTextLiteral(fieldName)) return std::string();
    return Format("zusatzfeld%s('%s')", {type->Word, fieldName});
}

int ZusatzfeldRowHeight(int fieldType) {
    const TFieldType* type = FieldType(fieldType);
    return type ? type->Height : 0;
}

bool ZusatzfeldVisible(TZusatzfeldKlasse* definition, TUserEintrag* entry, TKernSubscriber* subscriber,
                       bool resubscribe) {
    if (!definition) return false;
    // Subscribed before the first return, so that a definition hidden now is looked at again when
    // Hidden or its expression changes.
    if (subscriber && resubscribe) {
        definition->HiddenMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        definition->visibleExpressionMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    }
    if (IsTrue(definition->HiddenMember())) return false;
    const std::string expression = definition->visibleExpressionMember()->GetStringRepresentation(1);
    if (expression.empty()) return true;
    // An entry is needed only for a real expression; a definition without one shows even when
    // there is no entry.
    if (!entry) return false;
    try {
        TKernIndirectElement result;
        entry->EvaluateAndSubscribeToExpression(expression, subscriber, &result, resubscribe);
        auto* value = dynamic_cast<TBABoolean*>(result.GetValue());
        return value && IsTrue(value);
    } catch (const std::exception&) {
        return false;
    }
}

std::string FolderHierarchyText(TKernElement* element) {
    auto* folder = dynamic_cast<TOrdner*>(element ? element->GetValue() : nullptr);
    if (!folder) return {};
    std::string text;
    // The walk goes from the nearest parent upwards, so each name is put in front of the text so
    // far. The folder's own name is left out.
    for (TAbstractOrdner* parent = folder->ParentordnerObject(); parent; parent = parent->ParentordnerObject())
        text = Translate(parent->GetStringRepresentation(1)) + "\\" + text;
    return text;
}

int KeywordGroupHeight(bool exclusive, int keywords) {
    // With 3 check boxes: 16 + 16 * 3 + 8 = 72, and 88 with the border. An exclusive group is 16 +
    // 32 + 16 = 64 however many keywords it offers.
    const int rows = exclusive ? kKeywordRowHeight + 32 : kKeywordRowHeight + kKeywordRowHeight * keywords + 8;
    return rows + 16;
}

std::vector<TOrdner*> KeywordFolders(TUserEintrag* entry, TProjektbearbeiter* login, TKernSubscriber* subscriber,
                                     bool resubscribe) {
    std::vector<TOrdner*> kept;
    if (!entry || !entry->CheckRight(BusinessSession(), kRightRead, "ordner", subscriber)) return kept;
    TKernSystem* system = entry->GetKernSystem();
    if (!system) return kept;
    TKernIndirectElement result;
    system->EvaluateAndSubscribeToExpression("ordner->select(stichwort)->orderby(idx)", subscriber, &result,
                                             resubscribe);
    for (TOrdner* folder : ObjectsOf<TOrdner>(result.GetValue())) {
        if (subscriber && resubscribe) folder->SubordnerTypesMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        if (!folder->SubordnerTypesMember()->Accepts(entry->GetKernClassRTInfo())) continue;
        if (BelowOthersPersonalFolder(folder, login)) continue;
        kept.push_back(folder);
    }
    return kept;
}

std::vector<TOrdner*> Keywords(TOrdner* folder, TKernSubscriber* subscriber, bool resubscribe) {
    if (!folder) return {};
    TKernIndirectElement result;
    folder->EvaluateAndSubscribeToExpression("xsubordner->orderby(idx)", subscriber, &result, resubscribe);
    return ObjectsOf<TOrdner>(result.GetValue());
}

}  // namespace kalmor
