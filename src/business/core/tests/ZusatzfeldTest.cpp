// Custom fields: definitions by class, values read and written by name under
// the entry's rights, the value types with their texts, and custom classes,
// on the business model over an embedded Firebird database.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/common/ObjectInterface.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// These numbers are written into a definition's field type, so they have to match the ones the
// business code uses. The test of the value types also builds its field names from them.
enum { Zeichen = 0, Boolean = 1, Ganzzahl = 2, Minuten = 3, Festkomma = 4, Datum = 5, Text = 6, Bild = 7, Objekt = 8,
       Auswahl = 9 };

// Ties a new definition to one class, found by its model name. The choices are a comma-separated
// list that matters for a choice field only, and the order decides the place among the fields of
// an entry. Nothing is saved here.
TZusatzfeldKlasse* AddField(TKernSystem* system, const std::string& modelClass, const std::string& name, int type,
                            const std::string& choices = "", int order = 0) {
    auto* field = static_cast<TZusatzfeldKlasse*>(system->CreateNewObjectByExpressionName("ZusatzfeldKlasse"));
    field->KlassenMember()->Add(system->GetSystemRTInfo()->FindClassByModelName(modelClass));
    field->FieldNameMember()->SetAsString(name);
    field->FieldTypeMember()->SetAsInteger(type);
    field->ExpressionMember()->SetAsString(choices);
    field->OrderIdxMember()->SetAsInteger(order);
    return field;
}

// A stored space with a logged-in user whose rights the test decides
// (everything is allowed unless a test says otherwise).
class CustomFields : public ::testing::Test {
protected:
    CustomFields() {
        // Expressions such as the visibility expression or 'Partner AG' need an evaluator in the
        // system.
        TKernOcl::RegisterAsSystemEvaluator();
        // The tests compare texts such as "12.50" and "24.12.2026", so the formats are fixed here
        // and don't depend on the machine.
        SetFormatSettings(SwissGermanFormatSettings());
        const std::string file = SharedBusinessDatabase().File();
        InstallFIBInterfaces();
        space_ = std::make_unique<BusinessSpace>(file, false, AnsweredUserInstaller());
        LogIn(*space_);
        // Rights entries for the entries, none for the value objects.
        AnswerRights([this](int kind, TClass cls, TKernObject*, const std::string& member,
                                 bool defaultResult) {
            // Giving back the default leaves the decision to the value object's own check, which
            // passes the question on to its entry.
            if (cls && cls->InheritsFrom(TZusatzfeld::StaticClass())) return defaultResult;
            // Compares exactly, and the field name arrives in upper case, which is why the tests
            // block "BRANCHE" although the field is called "Branche".
            return !(kind == kRightRead && member == unreadable_) && !(kind == kRightWrite && member == unwritable_);
        });
    }
    // Asked anew at each call, since the reload test replaces the space and with it the system.
    TKernSystem* System() const { return space_->System(); }
    TFirma* NewFirma() { return static_cast<TFirma*>(space_->New("Firma")); }

    // The rights callback reads both names through this, so a test changes the rights just by
    // assigning to them.
    std::string unreadable_, unwritable_;
    std::unique_ptr<BusinessSpace> space_;
};

TEST_F(CustomFields, ADefinitionIsCreatedOnlyWithALogin) {
    bool isFinal = false;
    // The fixture has logged a user in, so the login is taken away first. A missing session, tried
    // next, gives the same message.
    space_->Session()->SetLoginObject(nullptr);
    EXPECT_EQ(MessageOf<EKernInternal>([&] { TZusatzfeldKlasse::DoCheckCreate(space_->Session(), nullptr, isFinal); }),
              "TZusatzfeldKlasse.DoCheckCreate without login");
    EXPECT_EQ(MessageOf<EKernInternal>([&] { TZusatzfeldKlasse::DoCheckCreate(nullptr, nullptr, isFinal); }),
              "TZusatzfeldKlasse.DoCheckCreate without login");
}

TEST_F(CustomFields, TheEntrysRightsOnTheFieldNameDecideReadingAndWriting) {
    // The field is defined on AbstractAdresseintrag and used on a TFirma, so the definition
    // reaches it by inheritance. The differing spellings below show that names are matched without
    // regard to case.
    AddField(System(), "AbstractAdresseintrag", "Branche", Zeichen);
    TFirma* firma = NewFirma();
    firma->SetZusatzfeld("branche", "Holzbau");
    EXPECT_EQ(firma->GetZusatzfeld("BRANCHE").AsString(), "Holzbau");

    unreadable_ = "BRANCHE";
    // With true as second argument the value is read for display, and a denied read gives a
    // placeholder. Without it the same read throws.
    EXPECT_EQ(firma->GetZusatzfeld("Branche", true).AsString(), "###");
    EXPECT_EQ(MessageOf<ExonMemberRightError>([&] { firma->GetZusatzfeld("Branche"); }),
              "read access denied for zusatzfeld Branche");
    unreadable_.clear();
    unwritable_ = "BRANCHE";
    EXPECT_EQ(MessageOf<ExonMemberRightError>([&] { firma->SetZusatzfeld("Branche", "Metallbau"); }),
              "write access denied for zusatzfeld Branche.");
    // The refused write has left the old value in place.
    EXPECT_EQ(firma->GetZusatzfeld("Branche").AsString(), "Holzbau");
    // The value object asks its entry with the field's name.
    EXPECT_FALSE(firma->FindZusatzfeld("Branche")->CheckRight(space_->Session(), 2, "Wert"));
    // Kind 1 is reading and kind 2 writing. Only "BRANCHE" is blocked and "Wert" is not, so the
    // refusal above shows that the question was put under the field's name.
    EXPECT_TRUE(firma->FindZusatzfeld("Branche")->CheckRight(space_->Session(), 1, "Wert"));

    // A name without definition reads empty and writes nothing.
    EXPECT_EQ(firma->GetZusatzfeld("Unbekannt", true).AsString(), "");
    firma->SetZusatzfeld("Unbekannt", "x");
    EXPECT_EQ(firma->FindZusatzfeld("Unbekannt"), nullptr);
}

TEST_F(CustomFields, AChoiceFieldStoresTheIndexOfItsChoice) {
    // The choices count from 0: rot is 0, grün is 1 and blau is 2.
    AddField(System(), "Firma", "Farbe", Auswahl, "rot,grün,blau");
    TFirma* firma = NewFirma();
    // The text is looked up among the choices without regard to case, umlaut included, and index 1
    // is stored.
    firma->SetZusatzfeld("Farbe", "GRÜN");
    EXPECT_EQ(firma->FindZusatzfeld("Farbe")->WertIntegerMember()->GetAsInteger(), 1);
    EXPECT_EQ(firma->GetZusatzfeld("Farbe").AsInteger(), 1);
    EXPECT_EQ(firma->GetZusatzfeld("Farbe", true).AsString(), "grün");

    struct Case {
        Variant value;
        std::string error;
    };
    // With three choices the valid indices are 0 to 2, so 3 is the first one too high and -1 the
    // first one too low. A text has to be one of the choices.
    const Case refused[] = {
        {Variant(3), "TUsereintrag.SetZusatzfeld: ungültiger Wert 3"},
        {Variant(-1), "TUsereintrag.SetZusatzfeld: ungültiger Wert -1"},
        {Variant("gelb"), "TUserEintrag.SetZusatzfeld: ungültiger Wert gelb"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(MessageOf([&] { firma->SetZusatzfeld("Farbe", c.value); }), c.error);
        EXPECT_EQ(firma->GetZusatzfeld("Farbe").AsInteger(), 1) << "unchanged";
    }
    firma->SetZusatzfeld("Farbe", 2);
    EXPECT_EQ(firma->GetZusatzfeld("Farbe", true).AsString(), "blau");
    // An index outside the choices reads as an empty text.
    firma->FindZusatzfeld("Farbe")->WertIntegerMember()->SetAsInteger(7);
    // The 7 got in because it was written straight to the member, past the check that
    // SetZusatzfeld makes.
    EXPECT_EQ(firma->GetZusatzfeld("Farbe", true).AsString(), "");
}

TEST_F(CustomFields, EveryValueTypeReadsWithoutValueAndAfterWriting) {
    struct Case {
        int type;
        std::string emptyText;  // read as text without value object
        Variant emptyValue;
        Variant written;
        std::string text;  // read as text after writing
    };
    // One row for each type that is written as a plain value; choice and object fields have tests
    // of their own.
    const Case cases[] = {
        {Zeichen, "", Variant(std::string()), Variant("Holzbau"), "Holzbau"},
        {Boolean, "N", Variant(false), Variant(true), "Y"},
        {Ganzzahl, "0", Variant(0), Variant(42), "42"},
        {Minuten, "0:00", Variant(0), Variant("1:30"), "1:30"},
        {Festkomma, "0.00", Variant(Currency{}), Variant(Currency::FromDouble(12.5)), "12.50"},
        {Datum, "", Variant::FromDateTime(0), Variant("24.12.2026"), "24.12.2026"},
        {Text, "", Variant(std::string()), Variant("Zeile 1\r\nZeile 2"), "Zeile 1\r\nZeile 2"},
    };
    // Minutes are shown as hours and minutes.
    auto* display = space_->New<TIntegerProperty>("IntegerProperty");
    display->PropertyNameMember()->SetAsString("AnzeigeMinuten");
    display->PropertyValueMember()->SetAsInteger(1);
    for (const Case& c : cases) {
        // Gives Feld0 to Feld6, and the definitions stay in place after the loop. The checks at
        // the end rely on Feld1, Feld3 and Feld5.
        const std::string name = "Feld" + std::to_string(c.type);
        AddField(System(), "Firma", name, c.type);
        TFirma* firma = NewFirma();
        // A new entry starts with a value object for each definition. They are removed here so
        // that the reads below have to do without one.
        firma->RemoveZusatzfelder();
        ASSERT_EQ(firma->FindZusatzfeld(name), nullptr);
        EXPECT_EQ(firma->GetZusatzfeld(name, true).AsString(), c.emptyText) << name;
        // The plain read keeps the type, so empty minutes are the number 0 here and "0:00" in the
        // text read above.
        EXPECT_EQ(firma->GetZusatzfeld(name), c.emptyValue) << name;
        firma->SetZusatzfeld(name, c.written);
        EXPECT_EQ(firma->GetZusatzfeld(name, true).AsString(), c.text) << name;
    }
    TFirma* firma = NewFirma();
    EXPECT_EQ(firma->GetZusatzfeld("Feld3").AsInteger(), 0);
    firma->SetZusatzfeld("Feld3", "2:05");
    // Minutes are kept as a plain number: 2 * 60 + 5 = 125.
    EXPECT_EQ(firma->GetZusatzfeld("Feld3").AsInteger(), 125);
    // An empty text empties a date; it reads as an empty text then.
    firma->SetZusatzfeld("Feld5", "01.02.2027");
    EXPECT_EQ(firma->GetZusatzfeld("Feld5").AsDateTime(), EncodeDate(2027, 2, 1));
    firma->SetZusatzfeld("Feld5", "");
    EXPECT_TRUE(firma->FindZusatzfeld("Feld5")->WertDatumMember()->IsNull());
    EXPECT_EQ(firma->GetZusatzfeld("Feld5", true).AsString(), "");
    // A yes-no field holds no empty value.
    EXPECT_NE(MessageOf([&] { firma->SetZusatzfeld("Feld1", ""); }), "(no error)");
}

TEST_F(CustomFields, AnObjectFieldHandsOutTheObjectItself) {
    AddField(System(), "Firma", "Partner", Objekt);
    TFirma* firma = NewFirma();
    TFirma* partner = NewFirma();
    // The inner quotes belong to the expression: it is a string literal that evaluates to Partner
    // AG.
    partner->StringRepExpressionMember()->SetAsString("'Partner AG'");
    EXPECT_EQ(AdaptedObject(firma->GetZusatzfeld("Partner").AsInterface().get()), nullptr);
    EXPECT_EQ(firma->GetZusatzfeld("Partner", true).AsString(), "");

    firma->SetZusatzfeld("Partner", Variant(ObjectAsInterface(partner)));
    EXPECT_EQ(firma->FindZusatzfeld("Partner")->WertObjectObject(), partner);
    EXPECT_EQ(AdaptedObject(firma->GetZusatzfeld("Partner").AsInterface().get()), partner);
    // The link can be followed from the other side too: the partner knows the one value that
    // points to it.
    EXPECT_EQ(partner->fromZusatzfelderMember()->Count(), 1);

    // An object field takes an interface only. A text isn't looked up, even if it is the partner's
    // own text.
    EXPECT_EQ(MessageOf([&] { firma->SetZusatzfeld("Partner", "Partner AG"); }),
              "TUserEintrag.SetZusatzfeld: object is no IDispatch interface");
    // A null interface is a valid value and clears the link.
    firma->SetZusatzfeld("Partner", Variant(InterfacePtr<IInterface>()));
    EXPECT_EQ(firma->FindZusatzfeld("Partner")->WertObjectObject(), nullptr);
}

TEST_F(CustomFields, DefinitionsApplyToSubclassesInTheirOrderAndNewEntriesGetTheirValues) {
    // Created before the definitions, so this entry starts without value objects, unlike the fresh
    // one at the end.
    TFirma* existing = NewFirma();
    // The field with order 2 is defined first and the one with order 1 second, so the expected
    // names prove that the order counts and not the time of creation. The field on Projekt must
    // not appear at all.
    AddField(System(), "Adresseintrag", "Zweitens", Zeichen, "", 2);
    AddField(System(), "Firma", "Erstens", Zeichen, "", 1);
    AddField(System(), "Projekt", "Fremd", Zeichen);
    std::vector<std::string> names;
    TKernObjectList* applying = existing->ZusatzfeldklassenMember();
    for (int i = 0; i < applying->Count(); ++i)
        names.push_back(static_cast<TZusatzfeldKlasse*>(applying->GetKernObject(i))->FieldNameMember()->GetAsString());
    EXPECT_EQ(names, (std::vector<std::string>{"Erstens", "Zweitens"}));

    // An existing entry gets its value on first write.
    EXPECT_EQ(existing->ZusatzfelderMember()->Count(), 0);
    EXPECT_EQ(existing->FindZusatzfeld("Erstens"), nullptr);
    existing->SetZusatzfeld("Erstens", "eins");
    ASSERT_NE(existing->FindZusatzfeld("Erstens"), nullptr);
    // Only the written field got a value object; "Zweitens" still has none.
    EXPECT_EQ(existing->ZusatzfelderMember()->Count(), 1);
    // A new entry has one value per definition from the start.
    TFirma* fresh = NewFirma();
    EXPECT_EQ(fresh->ZusatzfelderMember()->Count(), 2);
    EXPECT_NE(fresh->FindZusatzfeld("Zweitens"), nullptr);
}

TEST_F(CustomFields, VisibilityFollowsHiddenAndTheVisibilityExpression) {
    TZusatzfeldKlasse* field = AddField(System(), "Firma", "Intern", Zeichen);
    EXPECT_TRUE(field->visibleMember()->GetAsBoolean());
    // Hidden wins over an expression that is true. Otherwise the expression decides: a false one
    // hides the field, and so does one that gives no yes or no, like 1 + 1, while one that can't
    // be evaluated, like an unknown member, leaves it visible.
    const struct {
        bool hidden;
        std::string expression;
        bool visible;
    } cases[] = {{true, "", false}, {false, "1 = 1", true}, {false, "1 = 2", false}, {false, "1 + 1", false},
                 {false, "self.nichtDa", true}, {true, "1 = 1", false}};
    // One field goes through all the rows, so each row also checks that its visibility follows a
    // change.
    for (const auto& c : cases) {
        field->HiddenMember()->SetAsBoolean(c.hidden);
        field->visibleExpressionMember()->SetAsString(c.expression);
        EXPECT_EQ(field->visibleMember()->GetAsBoolean(), c.visible) << c.hidden << " " << c.expression;
    }
}

TEST_F(CustomFields, CustomValuesAndCustomClassEntriesSurviveASaveAndAReload) {
    // Carried out of the block as a number, because the objects belong to the first space and go
    // away with it.
    int32_t id = 0;
    {
        TZusatzfeldKlasse* farbe = AddField(System(), "ZusatzKlasse7", "Farbe", Auswahl, "rot,grün,blau", 2);
        AddField(System(), "ZusatzKlasse7", "Nummer", Ganzzahl, "", 1);
        farbe->BezeichnungMember()->SetAsString("Farbe des Gehäuses");
        auto* entry = static_cast<TZusatzKlasse7*>(space_->New("ZusatzKlasse7"));
        entry->SetZusatzfeld("Nummer", 4711);
        entry->SetZusatzfeld("Farbe", "blau");
        // The entry's text comes from "Nummer", which has order 1, although "Farbe" was defined
        // before it.
        EXPECT_EQ(entry->GetStringRepresentation(1), "4711");
        System()->UpdateDatabase();
        id = KernDbValueOf(entry->GetId());
    }
    // The old space is closed first. The assignment alone would build the second space on the same
    // file while the first was still open.
    space_.reset();
    space_ = std::make_unique<BusinessSpace>(SharedBusinessDatabase().File(), false, AnsweredUserInstaller());
    LogIn(*space_);
    // The cast succeeds only if the entry comes back as an object of its custom class and not just
    // of a base class.
    auto* entry = dynamic_cast<TZusatzKlasse7*>(space_->Load(id));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetKernClassRTInfo()->GetModelName(), "ZusatzKlasse7");
    EXPECT_EQ(entry->GetZusatzfeld("Nummer").AsInteger(), 4711);
    EXPECT_EQ(entry->GetZusatzfeld("Farbe", true).AsString(), "blau");
    EXPECT_EQ(entry->GetStringRepresentation(1), "4711");
    EXPECT_EQ(entry->FindZusatzfeldKlasse("farbe")->GetStringRepresentation(1), "Farbe des Gehäuses");
}

TEST_F(CustomFields, DeletingADefinitionDeletesItsValuesInEveryEntry) {
    TZusatzfeldKlasse* field = AddField(System(), "Firma", "Branche", Zeichen);
    // A second field that has to survive, to show that only the values of the deleted definition
    // go.
    AddField(System(), "Firma", "Bleibt", Zeichen);
    TFirma* first = NewFirma();
    TFirma* second = NewFirma();
    first->SetZusatzfeld("Branche", "Holzbau");
    second->SetZusatzfeld("Branche", "Metallbau");
    // Kept from before the deletion, since the entry can't find the value by name afterwards.
    TZusatzfeld* value = first->FindZusatzfeld("Branche");
    ASSERT_EQ(field->ZusatzfeldInstancesMember()->Count(), 2);
    field->DeleteEintrag();
    EXPECT_EQ(first->ZusatzfelderMember()->Count(), 1);
    EXPECT_EQ(second->ZusatzfelderMember()->Count(), 1);
    EXPECT_NE(first->FindZusatzfeld("Bleibt"), nullptr);
    EXPECT_EQ(first->FindZusatzfeldKlasse("Branche"), nullptr);
    // The value was never saved, so it ends as deleted and new, and its state can still be read
    // through the old pointer.
    EXPECT_EQ(value->GetPersistenceState(), bpsDeletedNew);
}

TEST_F(CustomFields, AChangedValueChangesItsEntryForTheEventScriptsAndTheNextSave) {
    AddField(System(), "Firma", "Branche", Zeichen);
    std::vector<std::pair<int, std::string>> events;
    TEventScriptService scripts;
    scripts.FireEvent = [&](int kind, TKernObject* object, const std::string& member) {
        // Only events of the firm are kept; those of other objects, such as the value object, are
        // passed over.
        if (dynamic_cast<TFirma*>(object)) events.push_back({kind, member});
    };
    // Has to be in place before the firm is created, because the creation event, kind 1 without a
    // member, is expected first.
    SetEventScriptService(scripts);
    TFirma* firma = NewFirma();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), (std::pair<int, std::string>{1, ""}));
    // An unsaved entry would stay in its new state whatever changes. Only from bpsOld can the
    // change to bpsModified be seen.
    System()->UpdateDatabase();
    ASSERT_EQ(firma->GetPersistenceState(), bpsOld);
    events.clear();
    firma->SetZusatzfeld("Branche", "Holzbau");
    // Exactly one event of kind 2 comes from the firm, and it names the custom field, not the
    // value object's member that holds the text.
    EXPECT_EQ(events, (std::vector<std::pair<int, std::string>>{{2, "Branche"}}));
    EXPECT_EQ(firma->GetPersistenceState(), bpsModified);
}

TEST_F(CustomFields, OnlySupervisorsAndAddressAdministratorsKeepDefinitions) {
    TZusatzfeldKlasse* field = AddField(System(), "Firma", "Branche", Zeichen);
    int granted = 0;
    // Replaces the fixture's answers. Just the one kind in granted is allowed and the others get
    // their default; the loop changes it through the reference.
    AnswerRights([&](int kind, TClass, TKernObject*, const std::string&, bool d) {
        return kind == granted ? true : d;
    });
    // Either of the rights 7 and 12 is enough on its own to create and change definitions. The
    // pass with 0 grants neither of them, and reading stays open in all three.
    for (int right : {0, 7, 12}) {
        granted = right;
        const bool administrator = right != 0;
        EXPECT_EQ(TBusinessClassesRoot::CheckCreate(TZusatzfeldKlasse::StaticClass(), space_->Session()),
                  administrator) << right;
        EXPECT_EQ(field->CheckRight(space_->Session(), 2, "FieldName"), administrator) << right;
        EXPECT_TRUE(field->CheckRight(space_->Session(), 1, "FieldName")) << right;
    }
}

}  // namespace
}  // namespace kalmor::test
