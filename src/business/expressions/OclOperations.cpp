// The registration of the program's operations: their order, the chaining
// with the hook installed before, and the readers the subject files share.
#include "business/expressions/OclOperations.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "business/expressions/OclOpsSupport.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclStandardOperations.h"
#include "ocl/KernOclTypeAccess.h"
#include "ocl/KernOclValues.h"

namespace kalmor {

namespace {

// This list decides what gets registered. A name without a table entry makes
// RegisterProgramOclOperations throw, while a table entry whose name is absent here is never
// registered.
const char* const kOrder[] = {
    "zusatzfeld", "zusatzfeldbool", "zusatzfeldint", "zusatzfeldcurr", "zusatzfelddate", "zusatzfeldblob",
    "zusatzfeldobj", "hastag", "list", "dateToFloat", "floatToDate", "stringToFloat", "listToString",
    "stringToList", "asHMString", "asminutestring", "asTimeString", "kernId", "stringRepresentation",
    "orderMulti", "date", "zusatzfeldasstring", "groupLeistungen", "groupLeistungenW", "groupleistungenP",
    "groupleistungenPW", "groupleistungenB", "groupleistungenPh", "groupleistungenPhW", "groupLeistungenPWG",
    "day", "month", "year", "incMonth", "incDay", "firstOfMonth", "lastOfMonth", "firstOfQuarter",
    "lastOfQuarter", "firstOfYear", "lastOfYear", "mondayOfWeek", "encodeDate", "asStringByLanguage", "hours",
    "minutes", "seconds", "milliseconds", "formatdatetime", "getFerienvorgabe", "getFerienbezug",
    "getFerienbezugAbw", "getFerienPeriodeStart", "getFerienStart", "getFerienEnd", "getSollzeit",
    "getSollzeitGroup", "getSollzeitOnlyGroupAbw", "getSollzeitVorgabe", "getSollzeitGroupVorgabe",
    "getSollzeitVorgabeObj", "getBeschaeftigungsgrad", "getLohn", "getGemeinkosten", "getArbeitszeit",
    "getFerienvortrag", "getFerienVortragDatum", "getFeriensaldo", "getFeriensaldoAbgegrenzt",
    "getUeberzeitVortrag", "getUeberzeitVortragDatum", "getUeberzeitsaldo", "getJahre", "bdgValue", "kurs",
    "replaceString", "replaceRegex", "getLinks", "currentAbwesenheiten", "getAbwesenheitFrei", "getProjekt",
    "getPhase", "getBearbeiter", "phaseGetProjekt", "getResLinksB", "getResLinksP", "getResLinksPh",
    "sumResPlanMinuten", "getResPlanMinuten", "getResRsrcMinuten", "valuesetValues", "isMemberReadable",
    "isMemberWritable", "isCreatable", "isDeletable", "isExecutable", "isViewable", "hasRight", "getTrackingUsers",
    "keybool", "keyint", "keycurr", "keydate", "keystring",
};

// Collects the factories of the subject files on the first call. As a local static the table is
// complete whenever a hook asks for it, even while other units are still starting. The order of
// the Add calls does not matter for registration, since kOrder drives the lookup.
const oclops::Table& Operations() {
    static const oclops::Table table = [] {
        oclops::Table t;
        oclops::AddKeyOperations(t);
        oclops::AddListOperations(t);
        oclops::AddDateOperations(t);
        oclops::AddSumOperations(t);
        oclops::AddWorktimeOperations(t);
        oclops::AddNavigationOperations(t);
        oclops::AddResourceOperations(t);
        oclops::AddRightsOperations(t);
        return t;
    }();
    return table;
}

// The hook of the expression language as the program leaves it: its own
// registration after the hook found at installation. Made at the unit's
// start and again after every process-state reset (which empties the hook
// before it comes to this value).
TKernOclExtensionHook InstallRegistration() {
    // Must be read before the installation: afterwards GetOclExtensionHook would return the
    // program's own hook instead of its predecessor.
    TKernOclExtensionHook kept = GetOclExtensionHook();
    InstallProgramOclOperations();
    return kept;
}

constinit ProcessValue<TKernOclExtensionHook> keptHook{"evaluations.OclOperations", &InstallRegistration};
// Get is called for its effect, the run of InstallRegistration at the unit's start; the comma
// expression merely gives the constant a value.
[[maybe_unused]] const bool installed = (keptHook.Get(), true);

}  // namespace

const std::vector<std::string>& ProgramOclOperationNames() {
    static const std::vector<std::string> names(std::begin(kOrder), std::end(kOrder));
    return names;
}

void InstallProgramOclOperations() {
    // Each call wraps the hook it finds. Two calls without a reset between them nest, so
    // RegisterProgramOclOperations then runs twice for one dictionary.
    TKernOclExtensionHook kept = GetOclExtensionHook();
    SetOclExtensionHook([kept](TKernSymbolDictionary& dictionary) {
        // The copy is empty when no hook was installed before, hence the test.
        if (kept) kept(dictionary);
        RegisterProgramOclOperations(dictionary);
    });
}

void RegisterProgramOclOperations(TKernSymbolDictionary& dictionary) {
    const oclops::Table& table = Operations();
    for (const char* name : kOrder) {
        auto it = table.find(name);
        // The loop stops at the first missing name; the names ahead of it in kOrder are already in
        // the dictionary by then.
        if (it == table.end()) throw Exception(Format("program operation %s is not built", {name}));
        // The factory runs anew for every dictionary, so an operation works with the help object
        // of the dictionary that holds it.
        dictionary.AddSymbol(it->second(dictionary.GetHelp()));
    }
}

// --------------------------------------------------------------- shared

namespace oclops {

// Throws rather than returning null, because a null type in an InitSymbol signature would look
// like the untyped receiver that date and encodeDate declare with nullptr.
TKernValueTypeInfo* ModelClass(TKernOclSymbolHelp* help, const char* expressionName) {
    TKernValueTypeInfo* type = help->SystemTypeInfo->GetClassTypeInfoByExpressionName(expressionName);
    if (!type) throw Exception(Format("program operations: the model has no class %s", {expressionName}));
    return type;
}

// An unknown element class already throws inside ModelClass, so the error below means that the
// class exists but has no list type.
TKernValueTypeInfo* ModelList(TKernOclSymbolHelp* help, const char* elementExpressionName) {
    TKernValueTypeInfo* list = ocltypes::ListOf(help->SystemTypeInfo, ModelClass(help, elementExpressionName));
    if (!list) throw Exception(Format("program operations: the model has no list of %s", {elementExpressionName}));
    return list;
}

TKernValueTypeInfo* NamedAttributeType(TKernOclSymbolHelp* help, const char* typeName) {
    TKernValueTypeInfo* type = help->SystemTypeInfo->GetAttributeTypeInfoByName(typeName);
    if (!type) throw Exception(Format("program operations: the model has no attribute type %s", {typeName}));
    return type;
}

// Accepts a missing node. Since dynamic_cast of null is null, the type tests below answer false
// for a missing node or value.
TKernElement* ValueOf(TKernOclNode* node) { return node ? node->GetHeldValue() : nullptr; }

TKernObjectList* ObjectListOf(TKernOclNode* node) { return dynamic_cast<TKernObjectList*>(ValueOf(node)); }

bool IsString(TKernOclNode* node) { return dynamic_cast<TBAString*>(ValueOf(node)) != nullptr; }
bool IsInteger(TKernOclNode* node) { return dynamic_cast<TBAInteger*>(ValueOf(node)) != nullptr; }
bool IsNumeric(TKernOclNode* node) { return dynamic_cast<TBANumeric*>(ValueOf(node)) != nullptr; }
bool IsDateTime(TKernOclNode* node) { return dynamic_cast<TBADateTime*>(ValueOf(node)) != nullptr; }

// Stricter than the type tests: a wrong or missing argument raises an error naming the operation.
// A null date passes the cast and is left to GetAsDateTime.
TDateTime DateArgument(TKernOclNode* node, const char* operation) {
    auto* date = dynamic_cast<TBADateTime*>(ValueOf(node));
    if (!date) throw Exception(Format("%s: date argument expected", {operation}));
    return date->GetAsDateTime();
}

TDateTime DateOfText(const std::string& text) { return XonStrToDate(text); }

void SubscribeArgument(TKernOclNode* node, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Without a subscriber nobody wants to hear of changes, and a value owned by the node is the
    // node's own result, not an element of the model to observe.
    if (!subscriber || !node || node->GetOwnsValue()) return;
    if (auto* value = dynamic_cast<TKernDirectElement*>(ValueOf(node))) value->DefaultSubscribe(subscriber, requestedEvent);
}

void SetNil(TKernOclNode* result) { result->SetOwnedValue(nullptr); }

TKernObjectList* NewObjectListResult(TKernOclNode* result) {
    TKernElement* list =
        OclValues("the program operations").NewList(dynamic_cast<TKernValueTypeInfo*>(result->GetKernType()));
    // The result node owns the list from here on; the caller fills it through the returned pointer
    // and must not delete it.
    result->SetOwnedValue(list);
    // The cast is unchecked, so this suits only operations whose declared result type is an object
    // list.
    return static_cast<TKernObjectList*>(list);
}

}  // namespace oclops

}  // namespace kalmor
