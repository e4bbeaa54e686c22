/*
 * Checks attributes whose value is one code out of a fixed list, with several texts for each code.
 * The tests write a value by code, text, variant or assignment and read it back in another form,
 * so the code is what links the representations. Elements come either from the model object,
 * through Member, or stand alone, through Free. The caption hook is shared by the whole process,
 * so the test that installs it must also remove it. The last test ties the registered type names
 * to the classes behind them.
 */
#include <gtest/gtest.h>

#include "testing/kern/AttributeSpace.h"
#include "kern/KernAttributes.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernRegistries.h"
#include "kern/KernValueSet.h"
#include "kern/xonValueSets.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Adds nothing to WerteSpace; it gives these tests their own suite name.
class ValueSets : public WerteSpace {};

}  // namespace

TEST_F(ValueSets, BooleanTextsAreCaseSensitivePerRepresentation) {
    auto* b = Member<TBABoolean>(werte, "aktiv");
    EXPECT_FALSE(b->IsNull());
    EXPECT_EQ(b->GetValueCode(), 0);  // the first value of the list
    // "True" is a text of representation 3. Representation 1 knows "N" and "Y", so the same text
    // is refused there: a text is looked up in the requested representation alone.
    EXPECT_EQ(MessageOf<EKern>([&] { b->SetStringRepresentation(1, "True"); }), "TBABoolean: Invalid value");
    b->SetStringRepresentation(3, "True");
    EXPECT_EQ(b->GetValueCode(), 1);
    EXPECT_TRUE(b->GetAsBoolean());
    EXPECT_THROW(b->SetStringRepresentation(3, "true"), EKern);
    // The refused text has left the earlier value in place.
    EXPECT_EQ(b->GetValueCode(), 1);
    struct Case {
        int rep;
        const char* no;
        const char* yes;
    } reps[] = {{1, "N", "Y"}, {2, "F", "T"}, {3, "False", "True"}};
    for (const Case& c : reps) {
        SCOPED_TRACE(c.rep);
        // Starting from the "no" text also clears the true value left by the previous round, so
        // SetAsBoolean below really changes something.
        b->SetStringRepresentation(c.rep, c.no);
        EXPECT_FALSE(b->GetAsBoolean());
        EXPECT_EQ(b->GetStringRepresentation(c.rep), c.no);
        b->SetAsBoolean(true);
        EXPECT_EQ(b->GetStringRepresentation(c.rep), c.yes);
    }
    EXPECT_EQ(b->GetAsVariant().Kind(), VarKind::Boolean);
    b->SetAsVariant(Variant(false));
    EXPECT_EQ(b->GetAsInteger(), 0);
    // The list ends at code 1. A code outside it is refused with the same message as an unknown
    // text.
    EXPECT_EQ(MessageOf<EKern>([&] { b->SetByInteger(2); }), "TBABoolean: Invalid value");
}

TEST_F(ValueSets, AnAbsenceKindStartsAsHolidayAndListsItsCaptionsByCode) {
    auto* art = Member<TBAAbwesenheitsArt>(werte, "art");
    // The start value is the first entry of the table, not the lowest code: the table begins with
    // Ferien, code 1, although Frei has code 0.
    EXPECT_EQ(art->GetValueCode(), 1);
    EXPECT_EQ(art->GetStringRepresentation(1), "Ferien");
    EXPECT_EQ(art->GetStringRepresentation(2), "F");
    // The list holds the values in the table's order; ToStrings gives them by code.
    TBAValueSetValueList* values = art->GetValues();
    // In table order the codes run 1, 0, 2 (Ferien, Frei, Kompensation). ToStrings sorts them to
    // 0, 1, 2, so an index into its result must not be used with Items.
    ASSERT_EQ(values->Count(), 3);
    EXPECT_EQ(values->Items(0)->GetText(1), "Ferien");
    EXPECT_EQ(values->Items(1)->GetText(1), "Frei");
    EXPECT_EQ(values->Items(2)->GetText(1), "Kompensation");
    EXPECT_EQ(values->First(), values->FindByInteger(1));
    EXPECT_EQ(art->GetValues()->ToStrings(1), (std::vector<std::string>{"Frei", "Ferien", "Kompensation"}));
    EXPECT_EQ(art->GetValues()->ToStrings(2), (std::vector<std::string>{"R", "F", "K"}));
    TKernStringsWithObjects strings;
    art->GetValues()->ToStrings(1, strings);
    // The second part of an entry is the value object itself, so a caller can get from a shown
    // caption to its code.
    EXPECT_EQ(strings[0].second->GetCode(), 0);
    art->SetStringRepresentation(1, "Kompensation");
    EXPECT_EQ(art->GetAsInteger(), 2);
    auto* free = Free<TBAAbwesenheitsArt>();
    EXPECT_EQ(free->GetValueCode(), 1);
}

TEST_F(ValueSets, DomainEnumerationsHoldTheirCodesCaptionsAndShortCodes) {
    struct Case {
        TBAValueSet* set;
        int32_t code;
        const char* rep1;
        const char* rep2;
    } cases[] = {
        {Free<TBAGeschlecht>(), 2, "C", "Firma"},  // short code first
        {Free<TBARechnungsIntervall>(), 3, "halbjährlich", "H"},
        {Free<TBAProjektTyp>(), 2, "Produktprojekt", "ptProdukt"},
        {Free<TBAPrioritaet>(), 1, "normal", "N"},
        {Free<TBAProjektMWSTTyp>(), 1, "Export", "E"},
        {Free<TBAKTInfoTyp>(), 2, "Verrechnet", "A"},
        {Free<TBAPropertyScope>(), 2, "Maschine", "A"},
        {Free<TBAAbfrageOperator>(), 1, "Auschliessen", "-"},
        {Free<TBAAuslageStatus>(), 2, "eingegangen", "E"},
        {Free<TBAZusatzfeldType>(), 1, "Wahr, Falsch", "B"},
        {Free<TBAAuswahlTyp>(), 3, "Kalmor Ordner", "ORD"},
        {Free<TBAProjektphaseStatus>(), 3, "Abgelehnt", "3"},
        {Free<TBAProjectionType>(), 0, "Phasen", "PH"},
        {Free<TBAKontaktArt>(), 5, "Im Haus", "H"},
        {Free<TBAEventType>(), 5, "EventType.Businesslogic", "BL"},
        {Free<TBAPlanungsIntervall>(), 2, "Monat", "M"},
        {Free<TBAResourceValueType>(), 2, "Gemischt", "M"},
        {Free<TBAOutputFormat>(), 1, "PDF", "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rep1);
        c.set->SetByInteger(c.code);
        EXPECT_EQ(c.set->GetStringRepresentation(1), c.rep1);
        EXPECT_EQ(c.set->GetStringRepresentation(2), c.rep2);
        // Moves to another code first, so that writing the text has to change the value. Firma
        // goes from 2 to 0 and back to 2; Phasen, itself code 0, goes to 1 and back to 0.
        c.set->SetByInteger(c.code == 0 ? 1 : 0);
        c.set->SetStringRepresentation(2, c.rep2);
        EXPECT_EQ(c.set->GetValueCode(), c.code);
    }
    // Sizes of the lists, in the registered order of the names.
    std::vector<size_t> sizes;
    // A value added to a list, or a type added to or moved within the names, changes this vector.
    for (const std::string& name : XonValueSetTypeNames()) sizes.push_back(XonValueSetEntries(name).size());
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 5, 3, 3, 3, 4, 3, 4, 3, 10, 7, 4, 3, 6, 3, 6, 3, 3, 2}));
}

TEST_F(ValueSets, EnumerationsCompareAndAssignByCode) {
    auto* kt = Free<TBAKTInfoTyp>();
    kt->SetByInteger(3);
    auto* i = Free<TBAInteger>();
    i->SetAsInteger(1);
    // Code 3 against integer 1 gives 3 - 1 = 2.
    EXPECT_EQ(kt->CompareToAs(ctDefault, i), 2);  // the difference, not only its sign
    auto* prio = Free<TBAPrioritaet>();
    prio->SetStringRepresentation(1, "tief");
    auto* mwst = Free<TBAProjektMWSTTyp>();
    // Assign carries over the code and not the caption, so "tief" of one enumeration turns into
    // "Keine" of the other.
    mwst->Assign(prio);
    EXPECT_EQ(mwst->GetStringRepresentation(1), "Keine");
    EXPECT_LT(mwst->CompareToAs(ctDefault, kt), 0);
    EXPECT_THROW(Free<TBABoolean>()->CompareToAs(ctDefault, i), EKern);  // only the domain base knows integers
    // Comparing with an integer works for kt above, but assigning one to an enumeration is
    // refused.
    EXPECT_THROW(mwst->Assign(i), EKern);
}

TEST_F(ValueSets, CaptionsPassTheProcessWideHookWhenShown) {
    auto* art = Free<TBAAbwesenheitsArt>();
    // Rests on no earlier test having left a hook installed.
    EXPECT_FALSE(GetValueSetCaptionHook());
    // The hook gets the stored caption and returns the one to show; captions it does not know must
    // come back unchanged.
    SetValueSetCaptionHook([](const std::string& s) { return s == "Ferien" ? std::string("Holidays") : s; });
    EXPECT_EQ(art->GetStringRepresentation(1), "Holidays");
    EXPECT_EQ(art->GetValues()->ToStrings(1), (std::vector<std::string>{"Frei", "Holidays", "Kompensation"}));
    // Leaves code 1 first, otherwise the next line would prove nothing; SetByInteger(0) below does
    // the same for the stored caption.
    art->SetStringRepresentation(1, "Frei");
    art->SetStringRepresentation(1, "Holidays");  // the shown caption selects the value
    EXPECT_EQ(art->GetValueCode(), 1);
    art->SetByInteger(0);
    art->SetStringRepresentation(1, "Ferien");  // and so does the stored one
    EXPECT_EQ(art->GetValueCode(), 1);
    // Without this, later tests in the process would read "Holidays" for "Ferien".
    SetValueSetCaptionHook(nullptr);
    EXPECT_EQ(art->GetStringRepresentation(1), "Ferien");
}

TEST_F(ValueSets, NullAndImmutableValueSets) {
    auto* art = Member<TBAAbwesenheitsArt>(werte, "art");
    EXPECT_THROW(art->SetToNull(), EKern);  // the model does not allow null
    // The copy is immutable and belongs to the caller, who deletes it below. The error text shows
    // the captions of both codes, the current 1 and the requested 0.
    auto* copy = static_cast<TBAValueSet*>(art->CreateCopy());
    EXPECT_EQ(MessageOf<EKern>([&] { copy->SetByInteger(0); }),
              "TBAAbwesenheitsArt: Tried to change the value of an immutable element from 'Ferien' to 'Frei'");
    delete copy;
    auto* b = Free<TBABoolean>();
    b->SetToNull();
    // Null reads as an empty text and a null variant, but has no code: asking for one raises an
    // error, so callers must check IsNull first.
    EXPECT_EQ(b->GetStringRepresentation(1), "");
    EXPECT_THROW(b->GetValueCode(), EKernAccessNullValue);
    EXPECT_TRUE(b->GetAsVariant().IsNull());
    auto* c = Free<TBABoolean>();
    // Assign takes over null as a value of its own and does not fail on the missing code.
    c->Assign(b);
    EXPECT_TRUE(c->IsNull());
}

TEST_F(ValueSets, EnumerationTypeNamesAreRegistered) {
    // The common base is registered under a name too, but cannot be created as a member.
    EXPECT_FALSE(MemberTypes().DescriptorByName("XonValueSet")->Instantiable);
    EXPECT_EQ(MemberTypes().DescriptorByName("ProjektMWST")->MemberClass, TBAProjektMWSTTyp::StaticClass());
    for (const std::string& name : XonValueSetTypeNames()) {
        SCOPED_TRACE(name);
        TKernMemberTypeDescriptor* d = MemberTypes().DescriptorByName(name);
        // Stops this test before a null descriptor is dereferenced in the next lines.
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->Instantiable);
        EXPECT_TRUE(d->MemberClass->InheritsFrom(TXonValueSet::StaticClass()));
    }
}
