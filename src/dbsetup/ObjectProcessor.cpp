/*
 * Works through stored objects in batches for the upgrade steps, and appends rows to two tables
 * directly through a connection. The processor turns a condition into a list of ids, then for each
 * batch fetches the objects, hands them one at a time to the subclass, saves, and unloads what it
 * brought in. The subclasses supply the class and the operation. The appender takes an id from the
 * counter, opens a row under it in both tables, lets the caller fill fields, and posts; the calls
 * must come in that order.
 */
#include "dbsetup/ObjectProcessor.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "dbsetup/UpgradeManager.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"

namespace kalmor {

// ------------------------------------------------------------ processor

TObjectProcessor::TObjectProcessor() : IdList(std::make_unique<TKernObjectIDList>()) {}

// Defined here because the header just forward-declares TKernObjectIDList, which unique_ptr must
// see complete in order to delete it.
TObjectProcessor::~TObjectProcessor() = default;

void TObjectProcessor::LoadIDs() {
    if (Loaded) throw Exception("TObjectProcessor.LoadIDs: ID List already loaded.");
    TKernSystem* system = TKernSystem::DefaultSystem();
    // Each lookup may come back null; the chain carries the null on, so an unknown class and one
    // without a mapper end in the same error below.
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(ObjectClass());
    TKernClass* extent = info ? system->GetClassByIndex(info->GetTopSortedIndex()) : nullptr;
    TKernObjectPersistenceMapper* mapper = extent ? extent->GetObjectMapper() : nullptr;
    if (!mapper) throw Exception("TObjectProcessor.LoadIDs: the class has no persistence mapper");
    // The ids only: the objects come batch by batch.
    TKernSQLCondition condition(Condition, "");
    mapper->PMFetchClass(IdList.get(), system, false, &condition);
    // Set last, so that a fetch that raised does not count as loaded.
    Loaded = true;
}

void TObjectProcessor::Process() {
    if (!Loaded) LoadIDs();
    TKernSystem* system = TKernSystem::DefaultSystem();
    const int32_t count = IdList->Count();
    // A BatchSize of 0 or less becomes 1; otherwise the loop below would not advance.
    const int32_t size = std::max<int32_t>(BatchSize, 1);
    for (int32_t from = 0; from < count; from += size) {
        // With 450 ids and batches of 200 the ranges are 0 to 199, 200 to 399 and 400 to 449.
        const int32_t to = std::min(count, from + size);
        TKernObjectIDList batch;
        std::vector<TKernObjectId*> fetched;
        for (int32_t i = from; i < to; ++i) {
            TKernObjectId* id = IdList->GetItem(i);
            batch.AddId(id);
            // Noted before the fetch, while it still shows which objects were in memory already.
            // Those stay loaded afterwards, since code elsewhere may be using them.
            if (!id->GetKernObject()) fetched.push_back(id);
        }
        system->GetPersistenceMapper()->PMFetch(&batch);
        for (int32_t i = 0; i < batch.Count(); ++i) {
            UpgradeProcessMessages();
            ProcessObject(batch.GetItem(i)->EnsureKernObject());
        }
        GetUpdateDbTracker().UpdateDatabase();
        // What the batch loaded leaves memory again once it is stored.
        for (TKernObjectId* id : fetched) {
            TKernObject* object = id->GetKernObject();
            // An object that is dirty again after the save keeps its place in memory, as unloading
            // it would lose the change.
            if (object && !KernIsDirtyState(object->GetPersistenceState())) id->Unload();
        }
    }
}

void TOffeneLeistungenProcessor::ProcessObject(TKernObject* object) {
    auto* service = static_cast<TOffeneLeistung*>(object);
    // The values are dropped on purpose: the reading itself makes the object space derive them.
    service->WertExtMember()->GetAsCurrency();
    service->MinutenExtMember()->GetAsInteger();
}

TClass TOffeneLeistungenProcessor::ObjectClass() const { return TOffeneLeistung::StaticClass(); }

void TRechnungenProcessor::ProcessObject(TKernObject* object) {
    auto* invoice = static_cast<TRechnung*>(object);
    // For example 100.00 + 50.00 + 4.00 - 54.00 gives a total of 100.00.
    Currency total = curr::Add(invoice->LeistSpesenExtMitMWSTMember()->GetAsCurrency(),
                               invoice->VorschussBetragMember()->GetAsCurrency());
    total = curr::Add(total, invoice->VorschussMWSTMember()->GetAsCurrency());
    total = curr::Sub(total, invoice->VorschussEffektivMitMWSTMember()->GetAsCurrency());
    invoice->verrTotalMember()->SetAsCurrency(total);
    invoice->TotalRabattBetragMember()->GetAsCurrency();
}

TClass TRechnungenProcessor::ObjectClass() const { return TRechnung::StaticClass(); }

// ------------------------------------------------------------ appender

TVorgabenAppender::TVorgabenAppender(IKernDataBase* connection) : Connection(connection) {
    // A constructor that throws does not get its destructor run, so this guard gives back
    // whichever tables were created by then. It holds references to the members and therefore sees
    // them as they are assigned; done, set last, disarms it.
    struct Tables {
        IKernTable*& vorgabe;
        IKernTable*& root;
        bool done = false;
        ~Tables() {
            if (done) return;
            if (vorgabe) ReleaseTable(vorgabe);
            if (root) ReleaseTable(root);
            vorgabe = root = nullptr;
        }
    } tables{VorgabeTable, RootTable};
    VorgabeTable = connection->CreateTable();
    RootTable = connection->CreateTable();
    VorgabeTable->SetTableName("BEARBEITERVORGABE");
    RootTable->SetTableName("BUSINESSCLASSESROOT");
    VorgabeTable->Open();
    RootTable->Open();
    tables.done = true;
}

TVorgabenAppender::~TVorgabenAppender() {
    for (IKernTable* table : {VorgabeTable, RootTable}) {
        // Caught per table, so that a failing Close does not keep the other table from being
        // closed and released.
        try {
            table->Close();
        } catch (const std::exception&) {
            // a destructor stays silent; the rows were posted or refused already
        }
        ReleaseTable(table);
    }
}

int32_t TVorgabenAppender::ReserveId() {
    IKernDataBase* db = Connection.get();
    // A transaction the caller has open is used as it is and left for the caller to end.
    const bool own = db->GetIsSqlDatabase() && !db->GetInTransaction();
    std::unique_ptr<IKernQuery, void (*)(IKernQuery*)> query(db->CreateQuery(), &ReleaseQuery);
    int32_t next = 0;
    // Another client that takes ids holds the row only briefly: its lock is
    // waited for, ten attempts 100 ms apart, each in a transaction of its
    // own unless the caller's is open.
    RetryOnLockConflict(10, std::chrono::milliseconds(100), [&] {
        if (own) db->StartTransaction();
        try {
            // A failed attempt may have left the query open, so each attempt starts by closing it.
            query->Close();
            // Raising the counter before reading it locks the row until the transaction ends, so
            // the value read below is the one this client wrote.
            query->GetSQL() = {"UPDATE KERN_ID SET KERN_ID = KERN_ID + 1"};
            query->ExecSQL();
            query->Close();
            query->GetSQL() = {"SELECT KERN_ID FROM KERN_ID"};
            query->Open();
            next = query->GetFields().Fields(0).AsInteger();
            query->Close();
            if (own) db->Commit();
        } catch (...) {
            try {
                if (own && db->GetInTransaction()) db->Rollback();
            } catch (const std::exception&) {
            }
            // Passed on after the rollback, so that RetryOnLockConflict can decide about another
            // attempt.
            throw;
        }
    });
    // The counter holds the next free id: at 500 it is raised to 501, and 500 is handed out.
    return next - 1;
}

int32_t TVorgabenAppender::Append() {
    // The id is taken first, so a failure there leaves no half-started row. Both rows stay pending
    // until Post.
    const int32_t id = ReserveId();
    VorgabeTable->Append();
    VorgabeTable->SetFieldValue("KERN_ID", Variant(id));
    VorgabeTable->SetFieldValue("KERN_TYPE", Variant(kVorgabeType));
    VorgabeTable->SetFieldValue("ISMONTH", Variant(0));
    RootTable->Append();
    RootTable->SetFieldValue("KERN_ID", Variant(id));
    RootTable->SetFieldValue("KERN_TYPE", Variant(kVorgabeType));
    return id;
}

void TVorgabenAppender::SetValue(const std::string& field, const Variant& value) {
    VorgabeTable->SetFieldValue(field, value);
}

void TVorgabenAppender::Post() {
    VorgabeTable->Post();
    RootTable->Post();
}

}  // namespace kalmor
