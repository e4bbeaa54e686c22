// Address import, update, export and link over a fake address book.
#include <gtest/gtest.h>

#include <memory>

#include "app/AdressenImportExport.h"
#include "app/ExtAdressenTlb.h"
#include "app/tests/AccountingFakes.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

using namespace app;
using namespace ExtAdressen;

// Runs the import, update, export and link functions against an address book held in memory and
// checks the entries, links and messages that result. Plain structs hold the data of a record; the
// fake book keeps them in a vector, a search collects pointers to the hits, and each hit is handed
// out as a counted object with its own copy of the data. The fixture installs the book as an
// extension of a given kind, so the tested functions reach it by themselves; tests of a single
// record pass one in directly. Book and records write to one log, which shows the order of calls
// during an export.
struct PostData { std::string label, street, town, postcode; bool isDefault = false; };
struct KommData { int32_t kind; std::string label, target; };
// Filled by position in the tests: {"O'Brien", "Neu", "Anna", "Frau", {}, {}} is reference, name,
// vorname, anrede, then no posts and no komm. A new field in between would shift the texts without
// a compile error.
struct RecordData {
    std::string reference, name, vorname, anrede;
    std::vector<PostData> posts;
    std::vector<KommData> komm;
};

class FakePost final : public TKernRefCountedObject, public IAdressPost {
public:
    explicit FakePost(PostData d) : d_(std::move(d)) {}
    IInterface* QueryInterface(const InterfaceId& iid) override { return TKernRefCountedObject::QueryInterface(iid); }
    // Counting goes to the one counter of TKernRefCountedObject, so a pointer held through the
    // interface keeps the whole object alive.
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    std::string Bezeichnung() override { return d_.label; }
    std::string Strasse() override { return d_.street; }
    std::string Ort() override { return d_.town; }
    std::string Kanton() override { return "ZH"; }
    std::string Land() override { return "CH"; }
    std::string Plz() override { return d_.postcode; }
    bool IsDefault() override { return d_.isDefault; }

private:
    PostData d_;
};

class FakeKomm final : public TKernRefCountedObject, public IAdressKomm {
public:
    explicit FakeKomm(KommData d) : d_(std::move(d)) {}
    IInterface* QueryInterface(const InterfaceId& iid) override { return TKernRefCountedObject::QueryInterface(iid); }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    int32_t Art() override { return d_.kind; }
    std::string Bezeichnung() override { return d_.label; }
    std::string Zieladresse() override { return d_.target; }

private:
    KommData d_;
};

// Holds a copy of its data but only a reference to the log, so the log must outlive every record
// that writes to it.
class FakeRecord final : public TKernRefCountedObject, public IAdressDatensatz, public IAdressExport {
public:
    FakeRecord(RecordData d, std::vector<std::string>& log) : d(std::move(d)), log_(log) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        // The export side of the record is reached by this query. The cast is needed because the
        // two interfaces are different base parts of the object, each with its own address.
        if (iid == IID_IAdressExport) return static_cast<IAdressExport*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    // Makes a new object with a copy of the data on each call; an index outside the list raises
    // through at().
    InterfacePtr<IAdressPost> Post(int32_t i) override { return InterfacePtr<IAdressPost>(new FakePost(d.posts.at(i))); }
    InterfacePtr<IAdressKomm> Komm(int32_t i) override { return InterfacePtr<IAdressKomm>(new FakeKomm(d.komm.at(i))); }
    // Only writes the log, with the reference the record carries; the book's list stays as it is.
    void Store() override { log_.push_back("Store " + d.reference); }
    int32_t PostCount() override { return static_cast<int32_t>(d.posts.size()); }
    int32_t KommCount() override { return static_cast<int32_t>(d.komm.size()); }
    std::string Referenz() override { return d.reference; }
    std::string Name() override { return d.name; }
    std::string Anrede() override { return d.anrede; }
    std::string Titel() override { return ""; }
    std::string Stellung() override { return ""; }
    std::string Zusatz() override { return ""; }
    TDateTime Geburtsdatum() override { return 0; }
    std::string Briefanrede() override { return ""; }
    std::string Vorname() override { return d.vorname; }
    std::string ZuHanden() override { return ""; }
    std::string Grussformel() override { return ""; }
    // Logs "Fill" when the argument unwraps to a business object and "Fill?" when it does not, so
    // a comparison of the log also proves that the entry was handed over as an object handle.
    void Fill(const Variant& object) override { log_.push_back(std::string("Fill") + (Unwrap(object) ? "" : "?")); }
    RecordData d;

private:
    std::vector<std::string>& log_;
};

// An address book with its records; a search finds the records of the
// reference (all for an empty one). Failing makes every search raise.
class FakeBook final : public FakeDispatch, public IAdressListe {
public:
    // Adds the typed list to what FakeDispatch already answers, so one object serves both
    // late-bound calls and calls through IAdressListe.
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IAdressListe) return static_cast<IAdressListe*>(this);
        return FakeDispatch::QueryInterface(iid);
    }
    int32_t AddRef() override { return FakeDispatch::AddRef(); }
    int32_t Release() override { return FakeDispatch::Release(); }
    void Search(const std::string& value, const std::string& field) override {
        // Checked ahead of the failure, so a search by another field is reported even while the
        // book is failing.
        EXPECT_EQ(field, "Referenz");
        // Raises before the old hits are cleared: after a failed search, found still holds the
        // result of the one before.
        if (failing) throw Exception("Adressbuch nicht erreichbar");
        found.clear();
        for (RecordData& r : records)
            if (value.empty() || r.reference == value) found.push_back(&r);
    }
    int32_t Count() override { return static_cast<int32_t>(found.size()); }
    InterfacePtr<IAdressDatensatz> Record(int32_t i) override {
        // Wraps a copy of the hit, so nothing done to the returned record reaches the book's list.
        return InterfacePtr<IAdressDatensatz>(new FakeRecord(*found.at(i), log));
    }
    InterfacePtr<IAdressDatensatz> NewRecord() override {
        // The number is taken before the record is added: an empty book gives "NEU-1", one with
        // two records "NEU-3".
        records.push_back({"NEU-" + std::to_string(records.size() + 1), "", "", "", {}, {}});
        log.push_back("NewRecord");
        return InterfacePtr<IAdressDatensatz>(new FakeRecord(records.back(), log));
    }
    InterfacePtr<IAdressDatensatz> Choose(int32_t) override {
        // Stands in for the user's choice and takes the first record whatever the argument; a book
        // without records raises here.
        return InterfacePtr<IAdressDatensatz>(new FakeRecord(records.at(0), log));
    }
    void ResetSearch() override { found.clear(); }

    std::vector<RecordData> records;
    // Points into records. Growing or replacing that vector can leave these pointers dangling, so
    // a new search or a clear has to come before the next use.
    std::vector<RecordData*> found;
    std::vector<std::string> log;
    bool failing = false;
};

class Adressen : public LoggedInSpace {
protected:
    TKernSystem* System() { return space_->Session()->GetKernSystem(); }
    // The extension manager's map holds the reference that keeps the book alive, so the plain
    // pointer stays good until the fixture goes or another object is installed under the same
    // kind.
    FakeBook* Book(const std::string& kind = "ADRESSENIMPORT") {
        auto* book = new FakeBook;
        extensions.Install(System(), kind, AsVariant(book));
        return book;
    }
    TEinfacheAdresse* Simple(const std::string& reference, const std::string& name = "") {
        auto* e = space_->New<TEinfacheAdresse>("EinfacheAdresse");
        e->ExtReferenzMember()->SetAsString(reference);
        e->NameMember()->SetAsString(name);
        return e;
    }
    // Creates a property object on each call and does not look for an existing one, so a test
    // calls it once, before the function that reads the setting.
    void RemoveSetting(bool on) {
        auto* p = space_->New<TBooleanProperty>("BooleanProperty");
        p->PropertyNameMember()->SetAsString("RemoveNoMoreLinkedAdressen");
        p->PropertyValueMember()->SetAsBoolean(on);
    }
    // The references of the simple addresses there are.
    std::vector<std::string> References() {
        // Follows the order of the class extent, and the tests compare whole lists, so they rely
        // on entries appearing in the order they were made.
        std::vector<std::string> refs;
        TKernClass* extent = System()->GetClassByExpressionName("EinfacheAdresse");
        for (int i = 0; i < extent->Count(); ++i)
            refs.push_back(static_cast<TEinfacheAdresse*>(extent->GetKernObject(i))->ExtReferenzMember()->GetAsString());
        return refs;
    }
    static std::vector<std::string> Labels(TAdresseintrag* e) {
        std::vector<std::string> labels;
        TKernMultiLink* owned = e->OwnedAdressenMember();
        for (int i = 0; i < owned->Count(); ++i)
            labels.push_back(static_cast<TAdresse*>(owned->GetKernObject(i))->BezeichnungMember()->GetAsString());
        return labels;
    }
    // Constructed before SetUp and destroyed after TearDown, so the automation hooks are in place
    // for the whole life of the logged-in space.
    FakeExtensions extensions;
};

}  // namespace

TEST_F(Adressen, ARecordUpdatesTheSimpleAddressOfItsReferenceExactlyAndAnotherKindGetsANewOne) {
    TEinfacheAdresse* quoted = Simple("O'Brien", "alt");
    // The same name with the quote doubled. A search that compared the escaped form of "O'Brien"
    // would hit this entry, which is why its name must still be "andere" below.
    TEinfacheAdresse* doubled = Simple("O''Brien", "andere");
    auto* firm = space_->New<TFirma>("Firma");
    firm->ExtReferenzMember()->SetAsString("F-1");
    std::vector<std::string> log;

    FakeRecord first({"O'Brien", "Neu", "Anna", "Frau", {}, {}}, log);
    EXPECT_EQ(AdressenImportExport::ImportAddressRecord(first), quoted);
    EXPECT_EQ(quoted->NameMember()->GetAsString(), "Neu");
    EXPECT_EQ(quoted->VornameMember()->GetAsString(), "Anna");
    EXPECT_EQ(doubled->NameMember()->GetAsString(), "andere");

    // The firm already carries F-1 but is no simple address, so the import must pass it by and
    // make a new entry with the same reference.
    FakeRecord ofFirm({"F-1", "Holz", "", "", {}, {}}, log);
    TAdresseintrag* created = AdressenImportExport::ImportAddressRecord(ofFirm);
    EXPECT_NE(created, firm);
    ASSERT_NE(dynamic_cast<TEinfacheAdresse*>(created), nullptr);
    EXPECT_EQ(created->ExtReferenzMember()->GetAsString(), "F-1");

    // An empty salutation keeps the one there is.
    FakeRecord again({"O'Brien", "Neu", "Anna", "", {}, {}}, log);
    AdressenImportExport::ImportAddressRecord(again);
    EXPECT_EQ(quoted->AnredeTemplateMember()->GetAsString(), "Frau");
}

// A reference is held as a text member shows it, without blanks around it:
// the record's reference is compared in the same form, so that importing a
// record again finds the entry it made.
TEST_F(Adressen, AReferenceWithBlanksAroundItFindsItsEntryOnEveryImport) {
    struct Case {
        const char* reference;
        const char* reimported;
        bool same;
    };
    // "#" stands for the case's number, so that each case has references of its own.
    const Case cases[] = {
        {"R-# ", "R-# ", true},  {"R-# ", "R-#", true},    {" R-#", "R-#\t", true},
        {"R-#", "R-#  ", true},  {"R-# ", "R-# x", false}, {"R-# ", "r-# ", false},
    };
    int number = 0;
    // The last two cases mark the limits of the rule: blanks at the ends are ignored, but further
    // text ("R-# x") or another case ("r-#") makes a different reference.
    for (const Case& c : cases) {
        const std::string n = std::to_string(++number);
        // Works on its own copy of the text: in the third pass " R-#" becomes " R-3". Each text
        // needs its "#", as replace raises when find has no hit.
        auto numbered = [&](std::string text) { return text.replace(text.find('#'), 1, n); };
        SCOPED_TRACE(std::string("'") + c.reference + "' then '" + c.reimported + "'");
        std::vector<std::string> log;
        const size_t before = References().size();
        FakeRecord first({numbered(c.reference), "Erst", "", "", {}, {}}, log);
        TAdresseintrag* made = AdressenImportExport::ImportAddressRecord(first);
        FakeRecord again({numbered(c.reimported), "Wieder", "", "", {}, {}}, log);
        TAdresseintrag* found = AdressenImportExport::ImportAddressRecord(again);
        EXPECT_EQ(found == made, c.same);
        // The first import always adds one entry; the second adds another only when its reference
        // does not match, hence 1 or 2 more than before.
        EXPECT_EQ(References().size(), before + (c.same ? 1 : 2));
        // The entry of the first import takes the name "Wieder" only if the second import found
        // it; otherwise it keeps "Erst".
        EXPECT_EQ(made->NameMember()->GetAsString(), c.same ? "Wieder" : "Erst");
    }
}

TEST_F(Adressen, PostalAddressesFillTheDefaultThenPairsAndAReimportUpdatesByLabel) {
    std::vector<std::string> log;
    RecordData data{"R-3", "Muster", "", "", {{"Geschäft", "Bahnhofstr. 1", "Zürich", "8001"},
                                              {"Privat", "Seeweg 2", "Thalwil", "8800", true},
                                              {"Ferien", "Alp 3", "Arosa", "7050"}}, {}};
    FakeRecord record(data, log);
    TAdresseintrag* entry = AdressenImportExport::ImportAddressRecord(record);
    // Three posts give exactly three addresses in the record's order; an address the entry already
    // had must therefore be used and not left over as a fourth.
    EXPECT_EQ(Labels(entry), (std::vector<std::string>{"Geschäft", "Privat", "Ferien"}));
    EXPECT_EQ(entry->AdresslayoutsMember()->Count(), 3);
    ASSERT_NE(entry->DefaultAdresseObject(), nullptr);
    // The default comes from the flag, not from the position: "Privat" is the second post.
    EXPECT_EQ(entry->DefaultAdresseObject()->AdresseObject()->BezeichnungMember()->GetAsString(), "Privat");

    // Another spelling of the same label, with an umlaut, so a match that folds only ASCII letters
    // would miss it and add a fourth address.
    data.posts[0].label = "GESCHÄFT";
    data.posts[0].street = "Bahnhofstr. 9";
    // The flag moves from the second post to the third, to show that a reimport also moves the
    // default.
    data.posts[1].isDefault = false;
    data.posts[2].isDefault = true;
    FakeRecord changed(data, log);
    EXPECT_EQ(AdressenImportExport::ImportAddressRecord(changed), entry);
    EXPECT_EQ(Labels(entry), (std::vector<std::string>{"GESCHÄFT", "Privat", "Ferien"}));
    EXPECT_EQ(entry->AdresslayoutsMember()->Count(), 3);
    // Index 0 is still the address of the first import: label and street were changed in place.
    EXPECT_EQ(static_cast<TAdresse*>(entry->OwnedAdressenMember()->GetKernObject(0))->AdresseMember()->GetAsString(),
              "Bahnhofstr. 9");
    EXPECT_EQ(entry->DefaultAdresseObject()->AdresseObject()->BezeichnungMember()->GetAsString(), "Ferien");
}

TEST_F(Adressen, CommunicationMeansOfOneLabelInAnyCaseAreOne) {
    auto* mail = space_->New<TKommMittelTyp>("KommMittelTyp");
    // The type object is found through this internal code; the record itself carries only the
    // number 2, and the check of TypObject shows that the import ties the two together.
    mail->InternerTypMember()->SetAsString("E");
    std::vector<std::string> log;
    FakeRecord record({"K-1", "Muster", "", "", {}, {{2, "Büro", "a@example.ch"}, {2, "BÜRO", "b@example.ch"}, {9, "Pager", "77"}}},
                      log);
    TAdresseintrag* entry = AdressenImportExport::ImportAddressRecord(record);
    TKernMultiLink* means = entry->KommMittelMember();
    // Three means go in and two come out: "Büro" and "BÜRO" fall together, and the later one gives
    // both the label and the target.
    ASSERT_EQ(means->Count(), 2);
    auto* office = static_cast<TKommMittel*>(means->GetKernObject(0));
    EXPECT_EQ(office->BezeichnungMember()->GetAsString(), "BÜRO");
    EXPECT_EQ(office->ZieladresseMember()->GetAsString(), "b@example.ch");
    EXPECT_EQ(office->TypObject(), mail);
    EXPECT_EQ(static_cast<TKommMittel*>(means->GetKernObject(1))->TypObject(), nullptr);  // unknown kind: no type
}

TEST_F(Adressen, UpdatingRemovesOnlyWhatTheAnsweringBookReportsGone) {
    auto* book = Book();
    book->records = {{"A-1", "Neu", "", "", {}, {}}, {"B-2", "Zwei", "", "", {}, {}}};
    Simple("A-1", "alt");
    Simple("X-9");

    // Without the setting nothing goes.
    RemoveSetting(false);
    AdressenImportExport::UpdateAllAddresses();
    // B-2 is in the book but not among the entries: an update refreshes the simple addresses that
    // exist and takes in no new ones. X-9 is unknown to the book and stays because the setting is
    // off.
    EXPECT_EQ(References(), (std::vector<std::string>{"A-1", "X-9"}));
}

TEST_F(Adressen, WithTheSettingAnUnknownReferenceIsDeletedUnlessTheBookIsEmptyOrFails) {
    auto* book = Book();
    RemoveSetting(true);
    TEinfacheAdresse* known = Simple("A-1", "alt");
    Simple("X-9");

    // The book answers nothing at all: empty or unreachable, nothing goes.
    AdressenImportExport::UpdateAllAddresses();
    EXPECT_EQ(References(), (std::vector<std::string>{"A-1", "X-9"}));
    // The same rule holds when the removal is called directly and not through the update: a book
    // without records is no proof that the entries are gone.
    AdressenImportExport::RemoveUnlinkedAddresses(*book);
    EXPECT_EQ(References(), (std::vector<std::string>{"A-1", "X-9"}));
    book->records = {{"A-1", "Neu", "", "", {}, {}}};
    book->failing = true;
    // The book's own error reaches the caller unchanged, and the next check shows that nothing was
    // deleted before it was raised.
    EXPECT_EQ(MessageOf([&] { AdressenImportExport::RemoveUnlinkedAddresses(*book); }), "Adressbuch nicht erreichbar");
    EXPECT_EQ(References(), (std::vector<std::string>{"A-1", "X-9"}));

    book->failing = false;
    AdressenImportExport::UpdateAllAddresses();
    // With the setting on and a book that answers, X-9 is the one reference without a record, so
    // it alone goes.
    EXPECT_EQ(References(), (std::vector<std::string>{"A-1"}));
    EXPECT_EQ(known->NameMember()->GetAsString(), "Neu");  // the one record found is imported
}

TEST_F(Adressen, ImportingAllTakesEveryRecordThenRemovesWhatTheBookNoLongerHolds) {
    auto* book = Book();
    book->records = {{"A-1", "Eins", "", "", {}, {}}, {"B-2", "Zwei", "", "", {}, {}}};
    RemoveSetting(true);
    Simple("X-9");
    AdressenImportExport::ImportAllAddresses();
    // X-9 was there before the import and is gone after it, while both records have become entries
    // in the book's order.
    EXPECT_EQ(References(), (std::vector<std::string>{"A-1", "B-2"}));
    TAdresseintrag* chosen = AdressenImportExport::ImportSingleAddress();  // the user picks the first
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->ExtReferenzMember()->GetAsString(), "A-1");
    // The chosen record A-1 was imported above, so its entry is found again and no third one is
    // made.
    EXPECT_EQ(References().size(), 2u);
}

TEST_F(Adressen, RemovingUnlinkedAddressesNeedsTheImportExtension) {
    // Not installed as an extension, so the test holds the reference itself. The list passed in
    // would answer; the call is refused for want of the installed import extension.
    InterfacePtr<FakeBook> book(new FakeBook);
    EXPECT_EQ(MessageOf([&] { AdressenImportExport::RemoveUnlinkedAddresses(*book); }), "Keine Adressen Import Extension installiert");
}

TEST_F(Adressen, ExportingAnEntryWithoutReferenceCreatesTheRecordAndStoresItsReference) {
    // Installed under the export kind only: an export does not need the import extension.
    auto* book = Book("ADRESSENEXPORT");
    TEinfacheAdresse* entry = Simple("");
    AdressenImportExport::ExportAddress(entry);
    // The entry takes over the reference of the new record; the book was empty, so that is
    // "NEU-1".
    EXPECT_EQ(entry->ExtReferenzMember()->GetAsString(), "NEU-1");
    // The order counts: the record is created, filled from the entry and only then stored.
    EXPECT_EQ(book->log, (std::vector<std::string>{"NewRecord", "Fill", "Store NEU-1"}));

    // A reference the book holds twice is refused.
    book->records.push_back(book->records[0]);
    // Emptied so that the last check proves the refusal came before any record was created, filled
    // or stored.
    book->log.clear();
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { AdressenImportExport::ExportAddress(entry); });
    // Compares the first line only, as the message may go on after it; without a line break substr
    // takes the whole text.
    EXPECT_EQ(message.substr(0, message.find('\n')), "Illegale oder nicht eindeutige Referenz. Export abgebrochen.");
    EXPECT_TRUE(book->log.empty());
}

TEST_F(Adressen, LinkedTextsComeFromTheLinkExtensionAndAnEmptyReferenceAsksNothing) {
    auto* link = new FakeDispatch;
    extensions.Install(System(), "ADRESSENLINK", AsVariant(link));
    auto* address = new FakeDispatch;
    address->Answer("FullName", Variant("Anna Muster"));
    address->Answer("Briefanrede", Variant("Liebe Anna"));
    // The Variant holds the reference that keeps the fake address alive; the plain pointer has
    // none of its own.
    const Variant addressObject = AsVariant(address);
    std::string pulled;
    // Set in the map directly because Answer ignores arguments, and this method has to show which
    // ones it was given.
    link->methods["PullAdressEintraege"] = [&](const std::vector<Variant>& args) {
        pulled = args.at(0).AsString() + "/" + args.at(1).AsString();
        return Variant();
    };
    link->Answer("AdressEintragListCount", Variant(int32_t{1}));
    link->Answer("GetAdressEintrag", addressObject);

    EXPECT_EQ(AdressenImportExport::LinkedFullName(""), "");
    // Every scripted call is recorded by name, so an empty list proves that the link was not asked
    // to pull, count or fetch. Questions by HasMethod are not recorded.
    EXPECT_TRUE(link->calls.empty());
    EXPECT_TRUE(AdressenImportExport::HasAddressLink());
    EXPECT_EQ(AdressenImportExport::LinkedFullName("A'1"), "Anna Muster");
    // The reference arrives as it is, with its single quote neither doubled nor removed, followed
    // by the name of the field to search.
    EXPECT_EQ(pulled, "A'1/Referenz");
    EXPECT_EQ(AdressenImportExport::LinkedBriefanrede("A'1"), "Liebe Anna");
    // A text the linked object does not offer gives an empty string and no error.
    EXPECT_EQ(AdressenImportExport::LinkedGrussformel("A'1"), "");  // the object has none

    link->Answer("AdressEintragListCount", Variant(int32_t{2}));  // not unique: none
    EXPECT_EQ(AdressenImportExport::LinkedFullName("A'1"), "");
    // The return type has to be written out: a lambda that only throws would return void and not
    // fit the Method type. The text "down" must not reach the caller, who gets a business rule
    // error with a fixed message instead.
    link->methods["PullAdressEintraege"] = [](const std::vector<Variant>&) -> Variant { throw Exception("down"); };
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { AdressenImportExport::LinkedFullName("A'1"); });
    EXPECT_EQ(message, "Adressen Schnittstelle nicht verfügbar.");
}

// The update of one simple address: a reference of two records imports
// nothing; one of one record imports it; an empty one asks nothing.
TEST_F(Adressen, UpdatingOneSimpleAddressNeedsExactlyOneRecordOfItsReference) {
    FakeBook* book = Book();
    book->records = {{"R-2", "Erste", "", "", {}, {}}, {"R-2", "Zweite", "", "", {}, {}}, {"R-1", "Neu", "Eva", "", {}, {}}};
    TEinfacheAdresse* twice = Simple("R-2", "alt");
    try {
        AdressenImportExport::UpdateSimpleAddress(twice);
        // Reached only when the update did not raise, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Illegale oder nicht eindeutige Referenz. Import abgebrochen.");
    }
    // Neither "Erste" nor "Zweite" was written: the count of records is checked before the entry
    // is touched.
    EXPECT_EQ(twice->NameMember()->GetAsString(), "alt");
    EXPECT_EQ(References(), std::vector<std::string>{"R-2"});

    TEinfacheAdresse* once = Simple("R-1", "alt");
    // The book holds three records, but the search for R-1 finds just one, so this update goes
    // through.
    AdressenImportExport::UpdateSimpleAddress(once);
    EXPECT_EQ(once->NameMember()->GetAsString(), "Neu");
    EXPECT_EQ(once->VornameMember()->GetAsString(), "Eva");

    // An empty search value matches every record of this book, so an entry without a reference
    // must not lead to a search at all. With the book failing, any search would raise and break
    // the check below.
    book->found.clear();
    book->failing = true;  // a search would raise
    EXPECT_NO_THROW(AdressenImportExport::UpdateSimpleAddress(Simple("", "ohne")));
}

}  // namespace kalmor::test
