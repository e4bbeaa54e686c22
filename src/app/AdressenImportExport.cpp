/*
 * Copies address entries between the program and an external address book, and looks up the
 * addresses that a reference links to. The external reference on an entry ties it to its record.
 * An extension that offers IAdressListe is driven from here, record by record; any other gets one
 * call by method name and does the work itself. The book keeps the result of its last search, and
 * Count and Record read that result, so a new search must wait until the old result is used up.
 * The import and update functions change objects, and the Run functions then write them to the
 * database; ExportAllAddresses does its own writing.
 */
#include "app/AdressenImportExport.h"

#include <memory>
#include <set>
#include <vector>

#include "app/ExtAdressenTlb.h"
#include "app/ExtDebiTlb.h"
#include "app/ExtensionManager.h"
#include "app/WaitCursorScope.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/ContainerPaths.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor::app::AdressenImportExport {

namespace {

using namespace ExtAdressen;

constexpr const char* kCategory = "adressenimportexport";
constexpr const char* kField = "Referenz";

// An empty or null value from an extension counts as an empty text.
std::string Text(const Variant& value) { return value.IsEmptyOrNull() ? std::string() : value.AsString(); }

TKernSystem* System() { return TKernSystem::DefaultSystem(); }

// The stored and the loaded entries of the class that carry a reference.
template <class T>
std::vector<T*> EntriesWithReference(const char* className) {
    TKernSystem* system = System();
    std::vector<T*> entries;
    // A stored entry that is also loaded comes up in both passes below; the set lets it into the
    // result once.
    std::set<TKernObject*> seen;
    auto take = [&](TKernObject* object) {
        auto* entry = dynamic_cast<T*>(object);
        if (!entry || entry->ExtReferenzMember()->GetAsString().empty() || !seen.insert(entry).second) return;
        entries.push_back(entry);
    };
    // Without a persistence mapper there is nothing stored to ask, and the loaded entries alone
    // make up the result.
    if (system->GetPersistenceMapper()) {
        std::unique_ptr<TKernObjectList> list(new TKernObjectList(system));
        system->FetchObjectsBySQLCondition(list.get(), system->GetSystemRTInfo()->FindClassByExpressionName(className),
                                           "extreferenz <> ''", "");
        for (int i = 0; i < list->Count(); ++i) take(list->GetKernObject(i));
    }
    // The second pass adds entries the query cannot know, such as those an import has just created
    // and not yet saved.
    TKernClass* extent = system->GetClassByExpressionName(className);
    for (int i = 0; i < extent->Count(); ++i) take(extent->GetKernObject(i));
    return entries;
}

// The first entry of the reference, compared exactly in the form a text
// member shows (and the stored reference is read in): without blanks and
// control characters around it.
TAbstractAdresseintrag* EntryOf(const std::string& reference) {
    // Each call collects the entries again, query included. That costs a full pass for each
    // imported record, but it finds an entry made for an earlier record of the same run. An empty
    // reference matches nothing, because entries without one are left out of the list.
    const std::string wanted = text::Trim(reference);
    for (TAbstractAdresseintrag* entry : EntriesWithReference<TAbstractAdresseintrag>("AbstractAdresseintrag"))
        if (entry->ExtReferenzMember()->GetAsString() == wanted) return entry;
    return nullptr;
}

// A null result means that the extension does not offer the list interface; callers then turn to
// CallExtension.
InterfacePtr<IAdressListe> BookOf(const Variant& extension) {
    return ExtDebi::As<IAdressListe>(extension, IID_IAdressListe);
}

// Overwrites each field, also with an empty text. The label is among them, and OwnAddress finds
// the address by it at the next import.
void SetPostal(TAdresse* address, IAdressPost& post) {
    address->BezeichnungMember()->SetAsString(post.Bezeichnung());
    address->AdresseMember()->SetAsString(post.Strasse());
    address->PlzMember()->SetAsString(post.Plz());
    address->OrtMember()->SetAsString(post.Ort());
    address->KantonMember()->SetAsString(post.Kanton());
    address->LandMember()->SetAsString(post.Land());
}

// The entry's own address of that label, without regard to case.
TAdresse* OwnAddress(TAdresseintrag* entry, const std::string& label) {
    // If several addresses carry the label, the first one is taken.
    TKernMultiLink* owned = entry->OwnedAdressenMember();
    for (int i = 0; i < owned->Count(); ++i) {
        auto* address = static_cast<TAdresse*>(owned->GetKernObject(i));
        if (address && text::SameText(address->BezeichnungMember()->GetAsString(), label)) return address;
    }
    return nullptr;
}

// A new address of the entry with a layout showing it.
TAdresse* NewOwnAddress(TAdresseintrag* entry, TAdressLayout** layoutOut = nullptr) {
    // The address belongs to the entry, and the layout joins the two. The address has no data from
    // the book yet, so the caller has to run SetPostal on it. A caller that wants to make it the
    // default address asks for the layout through layoutOut.
    TKernSystem* system = entry->GetKernSystem();
    auto* address = static_cast<TAdresse*>(system->CreateNewObjectByExpressionName("Adresse"));
    address->SetownerObject(entry);
    auto* layout = static_cast<TAdressLayout*>(system->CreateNewObjectByExpressionName("AdressLayout"));
    layout->SetAdresseObject(address);
    layout->SetEintragObject(entry);
    if (layoutOut) *layoutOut = layout;
    return address;
}

// Null if the address has no layout; the caller then leaves the default address as it is.
TAdressLayout* FirstLayoutOf(TAdresse* address) {
    TKernMultiLink* layouts = address->LayoutsMember();
    return layouts->Count() > 0 ? static_cast<TAdressLayout*>(layouts->GetKernObject(0)) : nullptr;
}

// The counterpart of OwnAddress for the means of communication: the label is the key, and the
// first match is taken.
TKommMittel* OwnMeans(TAdresseintrag* entry, const std::string& label) {
    TKernMultiLink* means = entry->KommMittelMember();
    for (int i = 0; i < means->Count(); ++i) {
        auto* m = static_cast<TKommMittel*>(means->GetKernObject(i));
        if (m && text::SameText(m->BezeichnungMember()->GetAsString(), label)) return m;
    }
    return nullptr;
}

// A kind outside 0 to 3 gives null, and the import then leaves the type of the means alone.
const char* TypeCodeOf(int32_t kind) {
    switch (kind) {
        case 0: return "T";
        case 1: return "F";
        case 2: return "E";
        case 3: return "H";
        default: return nullptr;
    }
}

bool RemoveSetting() { return GetBoolProperty("RemoveNoMoreLinkedAdressen"); }

// Whether the book answers at all: a search for everything finds a record.
bool BookAnswers(IAdressListe& book) {
    // Guards the removal: in a book that finds nothing at all, each reference would look gone and
    // the entries would be deleted. The search replaces the book's current result, so it must not
    // run while records of an earlier search are still to be read.
    book.ResetSearch();
    book.Search("", kField);
    const bool answers = book.Count() > 0;
    if (!answers) LogWarn(kCategory, "the address book finds no record: no address is removed");
    return answers;
}

// The entries whose reference the book answered without a record; every
// question is asked before the first entry goes.
std::vector<TEinfacheAdresse*> GoneEntries(IAdressListe& book, const std::vector<TEinfacheAdresse*>& entries) {
    // Only a count of 0 makes an entry gone; a reference found twice is ambiguous but still
    // present. If a search raises, nothing has been deleted yet.
    std::vector<TEinfacheAdresse*> gone;
    for (TEinfacheAdresse* entry : entries) {
        book.ResetSearch();
        book.Search(entry->ExtReferenzMember()->GetAsString(), kField);
        if (book.Count() == 0) gone.push_back(entry);
    }
    return gone;
}

}  // namespace

// Creates or updates the entry that carries the record's reference and returns it. What the record
// no longer lists, be it an address or a means of communication, stays on the entry. Saving is
// left to the caller.
TAdresseintrag* ImportAddressRecord(IAdressDatensatz& record) {
    const std::string reference = record.Referenz();
    // An entry of another class with this reference gives null here and is treated like no entry.
    auto* entry = dynamic_cast<TEinfacheAdresse*>(EntryOf(reference));
    const bool isNew = entry == nullptr;
    const int32_t postCount = record.PostCount();
    if (isNew) {
        entry = static_cast<TEinfacheAdresse*>(System()->CreateNewObjectByExpressionName("EinfacheAdresse"));
        // The first postal address of a new entry becomes its default address. It goes straight
        // into the address the entry may already have from its creation; a search by label could
        // miss that one and add a second beside it.
        if (postCount > 0) {
            InterfacePtr<IAdressPost> first = record.Post(0);
            TAdressLayout* layout = entry->DefaultAdresseObject();
            TAdresse* address = layout ? layout->AdresseObject() : nullptr;
            if (!address) {
                address = NewOwnAddress(entry, &layout);
                entry->SetDefaultAdresseObject(layout);
            }
            SetPostal(address, *first);
        }
    }
    // From here on new and existing entries are treated alike: the book's values replace the
    // entry's, empty ones included.
    entry->ExtReferenzMember()->SetAsString(reference);
    entry->VornameMember()->SetAsString(record.Vorname());
    entry->NameMember()->SetAsString(record.Name());
    entry->TitelMember()->SetAsString(record.Titel());
    entry->StellungMember()->SetAsString(record.Stellung());
    entry->ZusatzMember()->SetAsString(record.Zusatz());
    entry->GeburtsdatumMember()->SetAsDateTime(record.Geburtsdatum());
    entry->ZuHandenMember()->SetAsString(record.ZuHanden());

    // A new entry has used post 0 above. With three posts the loop therefore takes 1 and 2 for a
    // new entry, and 0, 1 and 2 for an existing one, whose addresses are matched by label.
    for (int32_t i = isNew ? 1 : 0; i < postCount; ++i) {
        InterfacePtr<IAdressPost> post = record.Post(i);
        TAdresse* address = OwnAddress(entry, post->Bezeichnung());
        if (!address) address = NewOwnAddress(entry);
        SetPostal(address, *post);
    }
    // Needs a pass of its own, since the default may be an address that the loop above has just
    // created. The first post marked as default decides; if none is marked, the entry keeps its
    // present default.
    for (int32_t i = 0; i < postCount; ++i) {
        InterfacePtr<IAdressPost> post = record.Post(i);
        if (!post->IsDefault()) continue;
        if (TAdresse* address = OwnAddress(entry, post->Bezeichnung()))
            if (TAdressLayout* layout = FirstLayoutOf(address)) entry->SetDefaultAdresseObject(layout);
        break;
    }
    const int32_t kommCount = record.KommCount();
    for (int32_t i = 0; i < kommCount; ++i) {
        InterfacePtr<IAdressKomm> komm = record.Komm(i);
        const std::string label = komm->Bezeichnung();
        TKommMittel* means = OwnMeans(entry, label);
        if (!means) means = static_cast<TKommMittel*>(System()->CreateNewObjectByExpressionName("KommMittel"));
        // Set for a means that was found as well: the search ignores case, so a label stored as
        // "privat" takes over the book's "Privat".
        means->BezeichnungMember()->SetAsString(label);
        means->ZieladresseMember()->SetAsString(komm->Zieladresse());
        means->SetEintragObject(entry);
        if (const char* code = TypeCodeOf(komm->Art()))
            if (TKommMittelTyp* type = TKommMittelTyp::GetTypByInternerTyp(code)) means->SetTypObject(type);
    }
    // The salutations are the templates the entry derives them from.
    if (const std::string v = record.Anrede(); !v.empty()) entry->AnredeTemplateMember()->SetAsString(v);
    // An empty text from the book keeps the stored template, unlike the plain fields further up,
    // which it clears.
    if (const std::string v = record.Briefanrede(); !v.empty()) entry->BriefanredeTemplateMember()->SetAsString(v);
    if (const std::string v = record.Grussformel(); !v.empty()) entry->GrussformelMember()->SetAsString(v);
    return entry;
}

// Null does not have to mean failure: it comes back when no record was chosen, and also whenever
// the extension was called by name, since that path returns no entry.
TAdresseintrag* ImportSingleAddress() {
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetAdressenImport();
    if (InterfacePtr<IAdressListe> book = BookOf(extension)) {
        InterfacePtr<IAdressDatensatz> record = book->Choose(0);
        return record ? ImportAddressRecord(*record) : nullptr;
    }
    CallExtension(extension, "ImportAddress");
    return nullptr;
}

void ImportAllAddresses() {
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetAdressenImport();
    if (InterfacePtr<IAdressListe> book = BookOf(extension)) {
        book->Search("", kField);
        // The count is taken once, and the indexes refer to this search. Nothing in the loop may
        // start another search on the book.
        const int32_t count = book->Count();
        for (int32_t i = 0; i < count; ++i)
            if (InterfacePtr<IAdressDatensatz> record = book->Record(i)) ImportAddressRecord(*record);
        // Must follow the loop, because the removal searches the same book and so replaces the
        // result that the loop reads its records from.
        if (RemoveSetting()) RemoveUnlinkedAddresses(*book);
        return;
    }
    CallExtension(extension, "ImportAddressList");
}

// Raises without an import extension, and does nothing if the book finds no record at all.
// Otherwise it deletes the entries whose reference has no record any more.
void RemoveUnlinkedAddresses(IAdressListe& book) {
    if (!ExtensionManager::HasAdressenImportExtension()) throw Exception("Keine Adressen Import Extension installiert");
    if (!BookAnswers(book)) return;
    for (TEinfacheAdresse* entry : GoneEntries(book, EntriesWithReference<TEinfacheAdresse>("EinfacheAdresse"))) {
        // Logged before the deletion, while the reference can still be read from the entry.
        LogInfo(kCategory, "address " + entry->ExtReferenzMember()->GetAsString() + " is no more in the address book");
        entry->DeleteEintrag();
    }
}

// Leaves the whole update to the extension, which gets the entry itself and not just its
// reference.
void UpdateAddress(TAdresseintrag* entry) {
    CallExtension(ExtensionManager::GetAdressenImport(), "UpdateAddress", {ObjectForExtension(entry)});
}

void UpdateSimpleAddress(TEinfacheAdresse* entry) {
    if (!entry) return;
    const std::string reference = entry->ExtReferenzMember()->GetAsString();
    if (!ExtensionManager::HasAdressenImportExtension()) return;
    const Variant extension = ExtensionManager::GetAdressenImport();
    InterfacePtr<IAdressListe> book;
    // An error while asking for the list interface counts as not having it, so the extension still
    // gets its chance by name.
    try {
        book = BookOf(extension);
    } catch (const std::exception&) {
        book = nullptr;
    }
    if (!book) {
        UpdateAddress(entry);
        return;
    }
    // Checked only now because the call by name above also serves entries without a reference. A
    // search for an empty text would find everything.
    if (reference.empty()) return;
    book->ResetSearch();
    book->Search(reference, kField);
    // Both 0 and 2 matches raise here, before anything on the entry has changed.
    if (book->Count() != 1) throw Exception(Translate("Illegale oder nicht eindeutige Referenz. Import abgebrochen."));
    if (InterfacePtr<IAdressDatensatz> record = book->Record(0)) ImportAddressRecord(*record);
}

// With a book, each entry that has a reference is searched for: one match is imported, none marks
// the entry as gone, and several leave it untouched.
void UpdateAllAddresses() {
    const Variant extension = ExtensionManager::GetAdressenImport();
    if (InterfacePtr<IAdressListe> book = BookOf(extension)) {
        const std::vector<TEinfacheAdresse*> entries = EntriesWithReference<TEinfacheAdresse>("EinfacheAdresse");
        std::vector<TEinfacheAdresse*> gone;
        for (TEinfacheAdresse* entry : entries) {
            book->ResetSearch();
            book->Search(entry->ExtReferenzMember()->GetAsString(), kField);
            const int32_t count = book->Count();
            if (count == 0) gone.push_back(entry);
            if (count == 1)
                if (InterfacePtr<IAdressDatensatz> record = book->Record(0)) ImportAddressRecord(*record);
        }
        // The checks go from cheap to costly, and the book is asked last, once the loop no longer
        // needs its results. Nothing is deleted before each entry has been searched for.
        if (!RemoveSetting() || gone.empty() || !BookAnswers(*book)) return;
        TSystemContext context;
        for (TEinfacheAdresse* entry : gone) entry->DeleteEintrag();
        return;
    }
    TKernSystem* system = System();
    // Without the list interface, the stored entries marked as imported are handed over one by
    // one. They are collected first, so that no extension call runs while the fetched list is
    // being walked. Without a persistence mapper there are none.
    std::vector<TEinfacheAdresse*> imported;
    if (system->GetPersistenceMapper()) {
        std::unique_ptr<TKernObjectList> list(new TKernObjectList(system));
        system->FetchObjectsBySQLCondition(list.get(), system->GetSystemRTInfo()->FindClassByExpressionName("EinfacheAdresse"),
                                           "eintragId = 'OutlookImport'", "");
        for (int i = 0; i < list->Count(); ++i)
            if (auto* e = dynamic_cast<TEinfacheAdresse*>(list->GetKernObject(i))) imported.push_back(e);
    }
    for (TEinfacheAdresse* entry : imported) UpdateAddress(entry);
}

// Finds the entry's record or creates one, has it filled from the entry and stores it. An entry
// without a reference gets that of its new record.
void ExportAddress(TAdresseintrag* entry) {
    const Variant extension = ExtensionManager::GetAdressenExport();
    InterfacePtr<IAdressListe> book = BookOf(extension);
    if (!book) {
        CallExtension(extension, "ExportAddress", {ObjectForExtension(entry)});
        return;
    }
    const std::string reference = entry->ExtReferenzMember()->GetAsString();
    book->ResetSearch();
    // An empty reference must not be searched for, as that would find everything.
    if (!reference.empty()) book->Search(reference, kField);
    if (reference.empty() || book->Count() == 0) {
        InterfacePtr<IAdressDatensatz> created = book->NewRecord();
        if (!created) throw Exception(Translate("Das Adressbuch legt keinen Datensatz an."));
        // The reference ties the entry to the new record, so the next export finds it instead of
        // creating another. The search that follows brings the new record into the result, and the
        // code below then treats new and existing records alike.
        entry->ExtReferenzMember()->SetAsString(created->Referenz());
        book->ResetSearch();
        book->Search(entry->ExtReferenzMember()->GetAsString(), kField);
    }
    // Several records with the reference end here, and so does a new record that the search does
    // not find.
    if (book->Count() != 1)
        throw ExonBusinessRuleError(entry, "ExportAddress", nullptr,
                                    Translate("Illegale oder nicht eindeutige Referenz. Export abgebrochen."));
    InterfacePtr<IAdressDatensatz> record = book->Record(0);
    // As takes a variant, so the record is wrapped in one to be asked for its filling interface. A
    // missing record gives an empty filler, and one check covers both cases.
    auto filler = record ? ExtDebi::As<IAdressExport>(Variant(InterfacePtr<IInterface>(record.get())), IID_IAdressExport)
                         : InterfacePtr<IAdressExport>();
    if (!filler) throw Exception(Translate("Der Datensatz des Adressbuchs kann nicht gefüllt werden."));
    filler->Fill(ObjectForExtension(entry));
    record->Store();
}

// Exports the valid address entries of the container named in the settings. Without a container
// the book path exports nothing, while an extension called by name is still called.
void ExportAllAddresses() {
    TProjektbearbeiter* user = nullptr;
    if (TQorSession* session = glbProjekt::Session()) user = session->LoginObject();
    TContainer* container = ContainerFromString(user, GetPropertyAsString("PropQorExportFolder"));
    const Variant extension = ExtensionManager::GetAdressenExport();
    TKernObjectList* entries = container ? container->EintraegeMember() : nullptr;
    if (BookOf(extension)) {
        if (RemoveSetting() && container)
            if (auto list = ExtDebi::As<IAdressListeExport>(extension, IID_IAdressListeExport)) {
                try {
                    list->SetExportList(ObjectForExtension(container));
                } catch (const std::exception& e) {
                    // Handing over the list is an extra: if it fails, the error is logged and the
                    // entries are exported all the same.
                    LogError(kCategory, std::string("handing over the export list: ") + e.what());
                }
            }
        for (int i = 0; entries && i < entries->Count(); ++i) {
            auto* entry = dynamic_cast<TAdresseintrag*>(entries->GetKernObject(i));
            if (entry && entry->IsValidMember()->GetAsBoolean()) ExportAddress(entry);
        }
    } else {
        CallExtension(extension, "ExportAddressList", {ObjectForExtension(container), Variant(RemoveSetting())});
    }
    // Needed after an export too, because ExportAddress may have put new references on entries.
    GetUpdateDbTracker().UpdateDatabase();
}

void RunImportMode() {
    ImportAllAddresses();
    GetUpdateDbTracker().UpdateDatabase();
}

void RunUpdateMode() {
    UpdateAllAddresses();
    GetUpdateDbTracker().UpdateDatabase();
}

// Needs no database update of its own, as ExportAllAddresses ends with one.
void RunExportMode() { ExportAllAddresses(); }

// ------------------------------------------------------------------ links

namespace {

// An error while getting the debtor extension counts as having none, so the callers need to test
// only for an empty variant.
Variant DebiOrNone() {
    try {
        return ExtensionManager::HasDebiExtension() ? ExtensionManager::GetDebi() : Variant();
    } catch (const std::exception&) {
        return Variant();
    }
}

// Gives an empty text if no address is linked or the linked object lacks the member. Other errors
// of the extension are passed on.
std::string LinkedMember(const std::string& reference, const char* member) {
    const Variant linked = GetLinkedAddress(reference);
    InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(linked);
    if (!dispatch) return {};
    try {
        return Text(dispatch->Invoke(member, TExtensionInvokeKind::PropertyGet, {}));
    } catch (const EExtensionNoMember&) {
        return {};
    }
}

}  // namespace

// A link extension goes before the debtor extension, here as in the functions below. The debtor
// extension counts only if it has the method that GetLinkedAddress calls.
bool HasAddressLink() {
    if (ExtensionManager::HasAdressenLinkExtension()) return true;
    const Variant debi = DebiOrNone();
    return !debi.IsEmpty() && ExtensionHasMethod(debi, "GetAdressLinkObj");
}

std::string SelectAddressLink(const std::string& current) {
    if (ExtensionManager::HasAdressenLinkExtension()) {
        const Variant chosen = CallExtension(ExtensionManager::GetAdressenLink(), "SelectAdresse", {Variant(current)});
        InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(chosen);
        // No object back means that nothing was chosen, and the current reference stays.
        return dispatch ? Text(dispatch->Invoke("Referenz", TExtensionInvokeKind::PropertyGet, {})) : current;
    }
    const Variant debi = DebiOrNone();
    if (debi.IsEmpty() || !ExtensionHasMethod(debi, "SelectAdressLink")) return current;
    try {
        return Text(CallExtension(debi, "SelectAdressLink", {Variant(current)}));
    } catch (const std::exception& e) {
        // An error of the debtor extension is logged and keeps the current reference; one of the
        // link extension above reaches the caller.
        LogError(kCategory, std::string("SelectAdressLink: ") + e.what());
        return current;
    }
}

// Null stands for an empty reference, for no match and for an ambiguous one, so callers cannot
// tell these apart.
Variant GetLinkedAddress(const std::string& reference) {
    if (reference.empty()) return Variant::Null();
    if (ExtensionManager::HasAdressenLinkExtension()) {
        const Variant link = ExtensionManager::GetAdressenLink();
        try {
            // Fills a list inside the extension that the two calls after it read, so the order is
            // fixed. Whatever goes wrong in it is reported as the interface not being available.
            CallExtension(link, "PullAdressEintraege", {Variant(reference), Variant(kField)});
        } catch (const std::exception&) {
            throw ExonBusinessRuleError(nullptr, "GetLinkedAddress", nullptr, Translate("Adressen Schnittstelle nicht verfügbar."));
        }
        // Only a single match counts: with 0 or 2 entries the address is not determined.
        if (CallExtension(link, "AdressEintragListCount").AsInteger() != 1) return Variant::Null();
        return CallExtension(link, "GetAdressEintrag", {Variant(int32_t{0})});
    }
    const Variant debi = DebiOrNone();
    if (debi.IsEmpty() || !ExtensionHasMethod(debi, "GetAdressLinkObj")) return Variant::Null();
    try {
        return CallExtension(debi, "GetAdressLinkObj", {Variant(reference)});
    } catch (const std::exception& e) {
        LogError(kCategory, std::string("GetAdressLinkObj: ") + e.what());
        return Variant::Null();
    }
}

// Each of these four looks the address up again, so reading all four values for one reference asks
// the extension four times.
std::string LinkedFullName(const std::string& reference) { return LinkedMember(reference, "FullName"); }
std::string LinkedAdresstext(const std::string& reference) { return LinkedMember(reference, "Adresstext"); }
std::string LinkedBriefanrede(const std::string& reference) { return LinkedMember(reference, "Briefanrede"); }
std::string LinkedGrussformel(const std::string& reference) { return LinkedMember(reference, "Grussformel"); }

}  // namespace kalmor::app::AdressenImportExport
