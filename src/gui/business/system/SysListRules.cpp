/*
 * Copies payment conditions from an accounting extension into kernel objects. The entry function
 * checks the right, the extension and its method in turn, then wraps the returned record set in a
 * reader and hands that to the import loop. The loop pulls one record at a time through a
 * callback, so it knows nothing of extensions, and finds or creates the object for the record's
 * code. The debi flag picks the class, the extent and the extension method throughout.
 */
#include "gui/business/system/SysListRules.h"

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "business/BusinessClasses.h"
#include "business/common/WaitCursor.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "kern/KernSystem.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

Variant Field(const Variant& recordSet, const char* name) {
    InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(recordSet);
    if (!dispatch) return {};
    return dispatch->Invoke(name, TExtensionInvokeKind::PropertyGet, {});
}

std::string TextOf(const Variant& value) { return value.IsEmptyOrNull() ? std::string() : value.AsString(); }

// Scans the extent from its start and compares codes exactly, case included; the first match wins.
// The scan runs once per record, so the cost of an import grows with records times conditions.
TKondition* FindKondition(TKernSystem* system, bool debi, const std::string& code) {
    TKernClass* extent = system->GetClassByExpressionName(KonditionExtent(debi));
    for (int i = 0; i < extent->Count(); ++i)
        if (auto* condition = dynamic_cast<TKondition*>(extent->GetKernObject(i));
            condition && condition->codeMember()->GetAsString() == code)
            return condition;
    return nullptr;
}

}  // namespace

const char* KonditionExtent(bool debi) { return debi ? "DebiKondition" : "KrediKondition"; }

bool MayImportKonditionen(TProjektbearbeiter* login, bool debi) {
    TClass cls = debi ? TDebiKondition::StaticClass() : TKrediKondition::StaticClass();
    return login && login->HasClassRight(kRightWrite, cls, "code", false, nullptr, RequestReevaluate);
}

// The limit is tested after next has delivered a record and before that record is written: 10000
// records pass, and the 10001st raises.
int ImportKonditionen(TKernSystem* system, bool debi, const std::function<bool(TKonditionRecord&)>& next) {
    int count = 0;
    // One record serves all rounds, so next must set every field; one it leaves alone keeps the
    // value of the round before.
    TKonditionRecord record;
    while (next(record)) {
        // A record set that does not end is the extension's fault: cut off.
        if (count >= kMaxImportedKonditionen)
            throw EGuiError(Format(Translate("Die Buchhaltung liefert mehr als %d Zahlungskonditionen."),
                                   {kMaxImportedKonditionen}));
        TKondition* condition = FindKondition(system, debi, record.Code);
        if (!condition)
            condition = static_cast<TKondition*>(system->CreateNewObjectByExpressionName(KonditionExtent(debi)));
        condition->codeMember()->SetAsString(record.Code);
        condition->bezeichnungMember()->SetAsString(record.Bezeichnung);
        condition->fristMember()->SetAsInteger(record.Frist);
        ++count;
    }
    return count;
}

std::function<bool(TKonditionRecord&)> RecordSetReader(Variant recordSet) {
    // The flag lives in the closure and survives between calls. The set is taken to stand on its
    // first record already, so Next is called before each read except the first.
    return [recordSet, started = false](TKonditionRecord& record) mutable {
        if (started) CallExtension(recordSet, "Next");
        started = true;
        const Variant eof = Field(recordSet, "Eof");
        // A set that gives no Eof value counts as ended, so it cannot keep the loop running.
        if (eof.IsEmptyOrNull() || eof.AsBoolean()) return false;
        record.Code = TextOf(Field(recordSet, "code"));
        record.Bezeichnung = TextOf(Field(recordSet, "bezeichnung"));
        int32_t frist = 0;
        // Blanks around the number are dropped first: " 30 " gives 30, an empty field gives 0.
        record.Frist = TryStrToInt(text::Trim(TextOf(Field(recordSet, "frist"))), frist) ? frist : 0;
        return true;
    };
}

void ImportKonditionenFromExtension(TKernSystem* system, bool debi) {
    // The destructor takes the wait cursor back on each early return and also when the import
    // raises.
    struct Wait {
        Wait() { BeginWaitCursor(); }
        ~Wait() { EndWaitCursor(); }
    } wait;
    if (!system || !MayImportKonditionen(CurrentLogin(), debi)) return;
    if (!(debi ? ExtensionManager::HasDebiExtension() : ExtensionManager::HasKrediExtension())) return;
    const Variant extension = debi ? ExtensionManager::GetDebi() : ExtensionManager::GetKredi();
    const char* method = debi ? "ReadDebiKonditionen" : "ReadKrediKonditionen";
    if (!ExtensionHasMethod(extension, method)) return;
    const Variant recordSet = CallExtension(extension, method);
    if (recordSet.IsEmptyOrNull()) return;
    ImportKonditionen(system, debi, RecordSetReader(recordSet));
}

}  // namespace kalmor
