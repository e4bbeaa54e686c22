#pragma once
// What the program's operations of the expression language share: the table
// through which each subject file offers its operations to the registration,
// the declaration macro of an operation class, and the readers of argument
// nodes (objects, lists, date-time values, date texts).
#include <map>
#include <memory>
#include <string>

#include "base/Variant.h"
#include "kern/KernSubscription.h"
#include "ocl/KernOclNodes.h"
#include "ocl/KernOclSymbol.h"

namespace kalmor {

class TKernElement;
class TKernObjectList;
class TKernValueTypeInfo;

namespace oclops {

using Factory = std::unique_ptr<TKernOclSymbol> (*)(TKernOclSymbolHelp* help);
// The operations of the subject files by their names.
using Table = std::map<std::string, Factory>;

template <class T>
std::unique_ptr<TKernOclSymbol> Make(TKernOclSymbolHelp* help) {
    return TKernOclSymbol::Create<T>(help);
}

void AddKeyOperations(Table& table);         // key…, zusatzfeld…, hastag
void AddListOperations(Table& table);        // lists and conversions
void AddDateOperations(Table& table);
void AddSumOperations(Table& table);         // groupLeistungen…, bdgValue, kurs
void AddWorktimeOperations(Table& table);
void AddNavigationOperations(Table& table);
void AddResourceOperations(Table& table);    // resource links and plan minutes
void AddRightsOperations(Table& table);

// --- types of the declarations (raising when the model lacks the name)
TKernValueTypeInfo* ModelClass(TKernOclSymbolHelp* help, const char* expressionName);
TKernValueTypeInfo* ModelList(TKernOclSymbolHelp* help, const char* elementExpressionName);
TKernValueTypeInfo* NamedAttributeType(TKernOclSymbolHelp* help, const char* typeName);

// --- argument nodes
TKernElement* ValueOf(TKernOclNode* node);
// The object of the node (itself or of a single reference) when it is a T.
template <class T>
T* ObjectOf(const TKernOclSymbol& symbol, TKernOclNode* node) {
    return dynamic_cast<T*>(symbol.ObjectOfElement(node));
}
// The node's value when it is an object list, else nullptr.
TKernObjectList* ObjectListOf(TKernOclNode* node);
// Whether the node holds a string attribute.
bool IsString(TKernOclNode* node);
bool IsInteger(TKernOclNode* node);
bool IsNumeric(TKernOclNode* node);
// Whether the node holds a date-time attribute.
bool IsDateTime(TKernOclNode* node);
// The date-time value of a date argument: an argument that is no date-time
// attribute is a programming error of the expression ("<operation>: date
// argument expected"); a null date raises the attribute's null-value error.
TDateTime DateArgument(TKernOclNode* node, const char* operation);
// A date text of von or bis: German d.m.y or ISO 8601; an unreadable text
// raises the parsing error.
TDateTime DateOfText(const std::string& text);
// Subscribes the value of the node (a member of an object) when there is a
// subscriber.
void SubscribeArgument(TKernOclNode* node, TKernSubscriber* subscriber, int32_t requestedEvent = RequestReevaluate);

// --- results
// The result without a value.
void SetNil(TKernOclNode* result);
// A new empty list of the result's declared type, owned by the result.
TKernObjectList* NewObjectListResult(TKernOclNode* result);

}  // namespace oclops

// One operation class: TBOS_ plus the word, declaring itself in Init and
// computing in Evaluate. An impure one reads the clock, the database or the
// object space's changing state, so a call of it is never folded as a
// constant.
#define KALMOR_OCL_OPERATION_CLASS(Name, Pure)                                                            \
    class TBOS_##Name : public TKernOclSymbol {                                                           \
        KERN_CLASS(TBOS_##Name, TKernOclSymbol)                                                           \
    public:                                                                                               \
        void Init() override;                                                                             \
        void Evaluate(TKernOclNode* a0, TKernOclNode* a1, TKernOclNode* a2, TKernOclNode* a3,             \
                      TKernOclNode* result, TKernSubscriber* subscriber) override;                        \
        bool IsPure() const override { return Pure; }                                                     \
    };
#define KALMOR_OCL_OPERATION(Name) KALMOR_OCL_OPERATION_CLASS(Name, true)
#define KALMOR_OCL_IMPURE_OPERATION(Name) KALMOR_OCL_OPERATION_CLASS(Name, false)

#define KALMOR_OCL_EVALUATE(Name)                                                                         \
    void TBOS_##Name::Evaluate([[maybe_unused]] TKernOclNode* a0, [[maybe_unused]] TKernOclNode* a1,      \
                               [[maybe_unused]] TKernOclNode* a2, [[maybe_unused]] TKernOclNode* a3,      \
                               [[maybe_unused]] TKernOclNode* result,                                     \
                               [[maybe_unused]] TKernSubscriber* subscriber)

}  // namespace kalmor
