// The program's operations on numbers and texts in expressions, on an
// employee and a float value of an in-memory business space, the employee
// logged in and every rights check passing (system context): minutes as texts, the parts and
// pictures of a date, key values, replacing in texts, lists of texts. The
// first byte chooses the operation, the next eight are the number (any
// double: not a number and infinity too); the rest are texts separated by
// line breaks (subject, pattern, replacement or picture, key values). Every
// refusal is an exception (a key value never raises here); otherwise only
// crashes, undefined behaviour, leaks and hangs are faults.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "business/BusinessClasses.h"
#include "business/core/SystemContext.h"
#include "business/expressions/OclOperations.h"
#include "business/tests/BusinessSpace.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclOperationRules.h"
#include "platform/FormatSettings.h"

using namespace kalmor;

namespace {

struct ProgramSpace {
    ProgramSpace() {
        SetFormatSettings(SwissGermanFormatSettings());
        TKernOcl::RegisterAsSystemEvaluator();
        InstallProgramOclOperations();
        SetOclSizeLimit(10000);
        space = new test::BusinessSpace();
        employee = space->New<TProjektbearbeiter>("Projektbearbeiter");
        // The reads of the operations check the logged-in user's rights:
        // without a login each one is refused before it reaches its text.
        employee->AktivMember()->SetAsBoolean(true);
        space->Session()->SetLoginObject(employee);
        number = space->New<TWTageHelper>("WTageHelper");
    }
    test::BusinessSpace* space;  // kept to the end of the process
    TProjektbearbeiter* employee;
    TWTageHelper* number;
};

ProgramSpace& Space() {
    static ProgramSpace* space = new ProgramSpace();
    return *space;
}

// On the number (self.stdWochensoll).
const char* const kNumberOperations[] = {
    "self.stdWochensoll.asHMString",
    "self.stdWochensoll.asTimeString",
    "self.stdWochensoll.asminutestring",
    "self.stdWochensoll.floatToDate.year",
    "self.stdWochensoll.floatToDate.month",
    "self.stdWochensoll.floatToDate.day",
    "self.stdWochensoll.floatToDate.hours",
    "self.stdWochensoll.floatToDate.milliseconds",
    "self.stdWochensoll.floatToDate.mondayOfWeek",
    "self.stdWochensoll.floatToDate.lastOfQuarter",
    "self.stdWochensoll.floatToDate.incMonth(1)",
    "self.stdWochensoll.floatToDate.formatdatetime('dd.mm.yyyy hh:nn:ss.zzz')",
};
// On the employee: Tags is the subject, Name the pattern or the key,
// Kuerzel the replacement or the picture, Keys the key values.
const char* const kTextOperations[] = {
    "self.tags.replaceRegex(self.name, self.kuerzel)",
    "self.tags.replaceString(self.name, self.kuerzel)",
    "self.keybool(self.name)",
    "self.keyint(self.name)",
    "self.keycurr(self.name)",
    "self.keydate(self.name)",
    "self.keystring(self.name)",
    "self.tags.stringToList->listToString(self.kuerzel)",
    "self.tags.stringToFloat.asHMString",
    "self.tags.strToDate.formatdatetime(self.kuerzel)",
};
constexpr size_t kFirstKeyOperation = 2, kLastKeyOperation = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProgramSpace& space = Space();
    if (size < 9) return 0;
    double value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    std::vector<std::string> texts = fuzz::Lines(fuzz::Text(data + 9, size - 9));
    texts.resize(4);
    constexpr size_t numbers = sizeof kNumberOperations / sizeof *kNumberOperations;
    constexpr size_t textOps = sizeof kTextOperations / sizeof *kTextOperations;
    const size_t which = data[0] % (numbers + textOps);
    TSystemContext context(*space.space->Session());
    TKernElement* root = nullptr;
    std::string expression;
    try {
        if (which < numbers) {
            space.number->stdWochensollMember()->SetAsFloat(value);
            root = space.number;
            expression = kNumberOperations[which];
        } else {
            space.employee->TagsMember()->SetAsString(texts[0]);
            space.employee->NameMember()->SetAsString(texts[1]);
            space.employee->KuerzelMember()->SetAsString(texts[2]);
            space.employee->KeysMember()->SetAsString(texts[3]);
            root = space.employee;
            expression = kTextOperations[which - numbers];
        }
    } catch (const std::exception&) {
        return 0;  // a value the members do not take
    }
    try {
        TKernOcl ocl;
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
    } catch (const std::exception&) {
        // A key value raises only for a refused read, and nothing is refused
        // in the system context.
        if (which >= numbers + kFirstKeyOperation && which <= numbers + kLastKeyOperation) __builtin_trap();
    }
    return 0;
}
