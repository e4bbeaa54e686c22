// The id generator and the number generator: both count in the database, in
// one transaction that increments the counter row (so holding its lock) and
// reads it back, so that no two clients get the same value.
//
// Generators (BSystemGenerators.cpp): TIdGenerator::GenerateId and TNumberGenerator::GetNumber
// count in their rows with parameterised SQL on the object space's database, in a transaction of
// their own or, when the caller has one open, inside it without ending it (a failed id takes its
// increment back). The number generator locks its prefix row first (a no-op UPDATE), then reads
// it, compares with the next-number setting and writes it; a failed attempt waits 100 ms, five
// attempts in all (a statement meeting the row locked fails at once, so five conflicts in a row
// fail in about half a second); the id generator waits for its row's lock (RetryOnLockConflict,
// 10 attempts 100 ms apart). A prefix has one row in the whole table (its column is declared
// unique): of two clients that store the row of a new prefix at once, the one refused drops its
// row and counts in the other's.
#include <chrono>
#include <thread>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/common/SystemDatabase.h"
#include "business/common/SettingsByName.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRegistries.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// The counter's work on the object space's database: in a transaction of
// its own, or inside the caller's open transaction, which it never ends.
class TCounterTransaction {
public:
    TCounterTransaction() : db_(GetSystemDatabase()), own_(!db_->GetInTransaction()) {
        if (own_) db_->StartTransaction();
    }
    ~TCounterTransaction() {
        if (own_ && !ended_) {
            try {
                db_->Rollback();
            } catch (...) {  // the error that ended the work is the one reported
            }
        }
    }
    TCounterTransaction(const TCounterTransaction&) = delete;
    TCounterTransaction& operator=(const TCounterTransaction&) = delete;

    bool Own() const { return own_; }
    void Commit() {
        ended_ = true;
        if (own_) db_->Commit();
    }

private:
    IKernDataBase* db_;
    bool own_;
    bool ended_ = false;
};

int32_t StoredIdOf(TKernObject* object) { return KernDbValueOf(object->GetId()); }

std::string PaddedNumber(int64_t number, int64_t digits) {
    std::string text = std::to_string(number);
    if (static_cast<int64_t>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

// The generator's row of the prefix (read again from the database), or
// nullptr.
TUsedPrefix* PrefixRowOf(TNumberGenerator* generator, const std::string& prefix) {
    TKernMultiLink* prefixes = generator->UsedPrefixesMember();
    if (!KernIsNewState(generator->GetPersistenceState())) prefixes->SetDbFetchState(KernFetchInvalidated);
    for (int i = 0; i < prefixes->Count(); ++i) {
        auto* p = static_cast<TUsedPrefix*>(prefixes->GetKernObject(i));
        if (p->PrefixMember()->GetAsString() == prefix) return p;
    }
    return nullptr;
}

// The stored id of the prefix's row of any generator, -1 without one.
int32_t StoredPrefixRow(const std::string& prefix) {
    TSystemQuery query;
    query->Close();
    query->GetSQL() = {"SELECT KERN_ID FROM USEDPREFIX WHERE PREFIX = :prefix"};
    query->ParamByName("prefix")->SetAsString(prefix);
    query->Open();
    const int32_t id = query->Eof() ? -1 : static_cast<int32_t>(query->GetFields().Fields(0).AsInteger());
    query->Close();
    return id;
}

// A prefix has one row in the whole table, so that two clients that take
// the first number of a new prefix at once count in the same row.
void DeclareUniquePrefixes() { DeclareUniqueAttribute("UsedPrefix", "Prefix"); }
const TKernRegistryModule gUniquePrefixes(KernStartGeneratedCode, &DeclareUniquePrefixes);

}  // namespace

// ------------------------------------------------------------ id generator

void TIdGenerator::CreateGenerator(const std::string& klasse, const std::string& memberExpression,
                                   const std::string& prefix, const std::string& postfix, int32_t totalLen,
                                   int32_t startCount) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* extent = system->GetClassByExpressionName("IdGenerator");
    for (int i = 0; i < extent->Count(); ++i)
        if (text::SameText(static_cast<TIdGenerator*>(extent->GetKernObject(i))->KlasseMember()->GetStringRepresentation(1),
                           klasse))
            return;
    if (static_cast<int64_t>(text::Length(prefix) + text::Length(postfix)) >= totalLen)
        throw ExonBusinessRuleError(nullptr, "CreateGenerator", nullptr,
                                    "Fehler in TIdGenerator.CreateGenerator. Totale Länge der Id ist zu kurz.");
    auto* g = TKernObject::CreateOfClass<TIdGenerator>(system);
    g->KlasseMember()->SetAsString(klasse);
    g->MemberExpressionMember()->SetAsString(memberExpression);
    g->prefixMember()->SetAsString(prefix);
    g->postfixMember()->SetAsString(postfix);
    g->totalLenMember()->SetAsInteger(totalLen);
    g->counterMember()->SetAsInteger(startCount - 1);
}

std::string TIdGenerator::GenerateId() {
    try {
        const int32_t id = StoredIdOf(this);
        TCounterTransaction transaction;
        TSystemQuery query;
        // Another client counting in the row holds it only briefly: its lock
        // is waited for, ten attempts 100 ms apart.
        RetryOnLockConflict(10, std::chrono::milliseconds(100),
                            [&] { query.Exec("UPDATE IdGenerator SET counter = counter + 1\nWHERE kern_id = :id", id); });
        try {
            query.Open("SELECT counter, prefix, postfix, totallen FROM IdGenerator WHERE kern_id = :id", id);
            if (query->Eof()) throw Exception("Id Generierung fehlgeschlagen. Der Generator ist nicht gespeichert.");
            const int64_t counter = query->GetFields().Fields(0).AsInteger();
            const std::string prefix = text::Trim(query->GetFields().Fields(1).AsString());
            const std::string postfix = text::Trim(query->GetFields().Fields(2).AsString());
            const int64_t totalLen = query->GetFields().Fields(3).AsInteger();
            query->Close();
            const int64_t digits =
                totalLen - static_cast<int64_t>(text::Length(prefix)) - static_cast<int64_t>(text::Length(postfix));
            if (digits < static_cast<int64_t>(std::to_string(counter).size()))
                throw Exception("Id Generierung fehlgeschlagen. Zählergrösse überschreitet zulässige Länge");
            const std::string result = prefix + PaddedNumber(counter, digits) + postfix;
            transaction.Commit();
            counterMember()->SetDbFetchState(KernFetchInvalidated);
            return result;
        } catch (...) {
            // Inside the caller's transaction the increment is taken back
            // here; a transaction of our own is rolled back.
            if (!transaction.Own()) query.Exec("UPDATE IdGenerator SET counter = counter - 1\nWHERE kern_id = :id", id);
            throw;
        }
    } catch (const std::exception& e) {
        throw ExonBusinessRuleError(this, "GenerateId", nullptr, Format("Error in TIdGenerator.GenerateId: %s", {e.what()}));
    }
}

void TIdGenerator::SetIdForEintrag(TUserEintrag* entry) {
    if (!entry) return;
    TKernClass* extent = entry->GetKernSystem()->GetClassByExpressionName("IdGenerator");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* g = static_cast<TIdGenerator*>(extent->GetKernObject(i));
        if (!g->KlasseMember()->Accepts(entry->GetKernClassRTInfo())) continue;
        TKernIndirectElement result;
        try {
            entry->GetEvaluator()->Evaluate(g->MemberExpressionMember()->GetAsString(), entry, nullptr, false, &result);
        } catch (const std::exception&) {
            continue;
        }
        auto* target = dynamic_cast<TKernAttribute*>(result.GetHeldValue());
        if (!target) return;
        try {
            target->SetStringRepresentation(1, g->GenerateId());
        } catch (const std::exception&) {  // a generator that fails leaves the others to run
        }
    }
}

int32_t TIdGenerator::GetClassIconIndex() { return 98; }

std::string TIdGenerator::GetStringRepresentation(int32_t) {
    return KlasseMember()->GetStringRepresentation(1) + " - " + MemberExpressionMember()->GetAsString();
}

// -------------------------------------------------------- number generator

TNumberGenerator* TNumberGenerator::GetInstance() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* extent = system->GetClassByExpressionName("NumberGenerator");
    if (extent->Count() > 0) return static_cast<TNumberGenerator*>(extent->GetKernObject(0));
    return TKernObject::CreateOfClass<TNumberGenerator>(system);
}

std::string TNumberGenerator::GetNumber() {
    const int32_t length = GetIntegerProperty("LaengeRechnungsnummer");
    const std::string prefix = GetPropertyAsString("PraefixRechnungsnummer");
    const std::string next = GetPropertyAsString("NaechsteRechnungsnummer");
    if (length == 0) return "";

    TUsedPrefix* row = PrefixRowOf(this, prefix);
    int32_t id = 0;
    if (row) {
        id = StoredIdOf(row);
    } else {
        row = TKernObject::CreateOfClass<TUsedPrefix>(GetKernSystem());
        row->SetNumberGeneratorObject(this);
        row->PrefixMember()->SetAsString(prefix);
        row->LastUsedNumberMember()->SetAsInteger(0);
        try {
            GetSyncManager().UpdateDatabase();
            id = StoredIdOf(row);
        } catch (const std::exception&) {
            // Another client stored the prefix's row first (the prefix is
            // unique in the table): its row is the one to count in. The
            // refused row goes, and the rest of the pending changes are
            // saved without it. The other client's transaction may not be
            // committed yet (the database refuses a value "visible to active
            // transactions"): its row is waited for, up to about two seconds.
            int32_t stored = StoredPrefixRow(prefix);
            for (int waited = 0; stored < 0 && waited < 40; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                stored = StoredPrefixRow(prefix);
            }
            if (stored < 0) throw;
            row->Discard();
            GetSyncManager().UpdateDatabase();
            row = PrefixRowOf(this, prefix);
            id = stored;
        }
    }
    if (row) row->LastUsedNumberMember()->SetDbFetchState(KernFetchInvalidated);

    int32_t wanted = 0;
    if (next.starts_with(prefix) && !TryStrToInt(next.substr(prefix.size()), wanted)) wanted = 0;

    int64_t number = 0;
    for (int attempt = 0; attempt < 5 && number == 0; ++attempt) {
        try {
            TCounterTransaction transaction;
            TSystemQuery query;
            // The row's lock first: the comparison with the next-number
            // setting and the write then see no other client in between.
            query.Exec("UPDATE USEDPREFIX SET LASTUSEDNUMBER = LASTUSEDNUMBER WHERE KERN_ID = :id", id);
            query.Open("SELECT LASTUSEDNUMBER FROM USEDPREFIX WHERE KERN_ID = :id", id);
            const int64_t last = query->Eof() || query->GetFields().Fields(0).IsNull()
                                     ? 0
                                     : query->GetFields().Fields(0).AsInteger();
            query->Close();
            int64_t taken;
            if (last < wanted) {
                taken = wanted;
                query->GetSQL() = {"UPDATE USEDPREFIX SET LASTUSEDNUMBER = :n WHERE KERN_ID = :id"};
                query->ParamByName("n")->SetAsInteger(static_cast<int32_t>(taken));
                query->ParamByName("id")->SetAsInteger(id);
                query->ExecSQL();
            } else {
                query.Exec("UPDATE USEDPREFIX SET LASTUSEDNUMBER = LASTUSEDNUMBER + 1 WHERE KERN_ID = :id", id);
                query.Open("SELECT LASTUSEDNUMBER FROM USEDPREFIX WHERE KERN_ID = :id", id);
                taken = query->GetFields().Fields(0).AsInteger();
                query->Close();
            }
            transaction.Commit();
            number = taken;
            if (row) row->LastUsedNumberMember()->SetDbFetchState(KernFetchInvalidated);
        } catch (const std::exception& e) {
            LogWarn("BSystem", std::string("Locking conflict on generating invoice number: ") + e.what());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (number == 0) throw Exception("Generating Number failed");
    const std::string digits = std::to_string(number);
    const auto used = static_cast<int64_t>(digits.size() + text::Length(prefix));
    if (used > length)
        throw ExonBusinessRuleError(this, "GetNumber", nullptr, "Fehler bei NumberGenerator: Generierte Nummer zu lang.");
    return prefix + std::string(static_cast<size_t>(length - used), '0') + digits;
}

}  // namespace kalmor
