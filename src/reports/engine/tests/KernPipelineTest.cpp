// The pipelines of designable reports: the cursor over the objects of an
// expression, the variables they publish to each other, their fields, and
// a band that walks one.
#include "reports/engine/KernPipeline.h"

#include <gtest/gtest.h>

#include "kern/KernList.h"
#include "persistence/db/KernDataFields.h"
#include "reports/engine/BandEngine.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

// Checks pipelines over three stored services: how the cursor moves, how pipelines see each other
// and how fields are evaluated. A pipeline gets its expression and its root or master first; Open
// is then given the pipelines of the report, since an expression reaches another one by its name
// with var in front. First puts the cursor on the first record, and a move makes computed fields
// evaluate again, also those of another pipeline that names the moved one. The tests rely on the
// records coming in the order a1, a2, b1.
struct KernPipeline : ::testing::Test {
    ReportSpace r;
    TKernOcl engine;
    TLeistung* a1 = r.Service("a1", "A", 10);
    TLeistung* a2 = r.Service("a2", "A", 20);
    TLeistung* b1 = r.Service("b1", "B", 30);
    TKernPipeline services{"Leistungen", &engine};

    void SetUp() override {
        services.SetExpression("Leistung.allInstances->select(text <> '')");
        services.SetRoot(r.user);
        services.AddField("betrag", "xWertExt");
        services.AddField("text", "");
        // With self as its expression the field holds the record's object rather than one of its
        // attributes.
        services.AddField("objekt", "self");
    }
};

TEST_F(KernPipeline, TheCursorMovesWithinTheRecordsAndStopsAtTheirEnds) {
    // Before Open there are no records to move over, so the call answers 0 instead of failing.
    EXPECT_EQ(services.MoveBy(1), 0) << "closed";
    services.Open({&services});
    EXPECT_TRUE(services.AtBeginning());
    EXPECT_FALSE(services.AtEnd());
    ASSERT_EQ(services.Count(), 3);
    EXPECT_EQ(services.Current(), a1);
    // MoveBy answers the steps really taken: from a1 only two records follow, so 5 is cut to 2,
    // and running into the end sets AtEnd.
    EXPECT_EQ(services.MoveBy(5), 2);
    EXPECT_TRUE(services.AtEnd());
    EXPECT_EQ(services.Current(), b1);
    // Bookmarks count from 1, so the third record has bookmark 3 and 0 is left to mean no record.
    EXPECT_EQ(services.GetBookmark(), 3);
    EXPECT_EQ(services.MoveBy(-9), -2);
    EXPECT_EQ(services.Current(), a1);
    EXPECT_TRUE(services.AtEnd()) << "at end stays set until the cursor goes to the first record";
    services.First();
    EXPECT_TRUE(services.AtBeginning());
    EXPECT_FALSE(services.AtEnd());
    services.GotoBookmark(2);
    EXPECT_EQ(services.Current(), a2);
    services.GotoBookmark(4);
    EXPECT_EQ(services.Current(), a2) << "a bookmark beyond the records is ignored";
    services.Last();
    EXPECT_FALSE(services.AtBeginning());
    EXPECT_EQ(services.Current(), b1);

    EXPECT_EQ(services.FieldAsText("text"), "b1");
    services.AddField("TEXT", "referenz");
    EXPECT_EQ(services.FieldAsText("Text"), "b1") << "the first field of the name wins";
    // The service was made with 30 hundredths, which is 0.30; Currency keeps four decimals, so the
    // scaled value is 3000.
    EXPECT_EQ(services.FieldValue("betrag").AsCurrency(), Currency::FromScaled(3000));
    EXPECT_FALSE(services.FieldIsNull("betrag"));
    // The attribute is changed under an unmoved cursor; the field must show the null at once,
    // because it reads the attribute itself.
    b1->xWertExtMember()->SetToNull();
    EXPECT_TRUE(services.FieldIsNull("betrag"));
    EXPECT_TRUE(services.FieldValue("betrag").IsNull());
    EXPECT_EQ(services.FieldAsText("betrag"), "");
    EXPECT_FALSE(services.FieldIsNull("OBJEKT")) << "an object; names in any case";
    EXPECT_TRUE(services.FieldIsNull("self")) << "no field of that name";
    EXPECT_EQ(services.FieldAsText("self"), "");
    services.Close();
    EXPECT_EQ(services.GetBookmark(), 0);
}

TEST_F(KernPipeline, PipelinesReadEachOthersVariablesAndRebuildWhenTheyChange) {
    TKernPipeline same{"Gleiche", &engine};
    // The first variable is the record list of the other pipeline, the second its current record,
    // so the result holds the services that share the current one's reference.
    same.SetExpression("varLeistungenList->select(referenz = varLeistungen.referenz)");
    same.SetRoot(r.user);
    TKernPipeline detail{"Einzeln", &engine};
    detail.SetMaster(&services);
    detail.SetExpression("self");
    const std::vector<TKernPipeline*> report{&services, &same, &detail};
    // Each pipeline is opened with the whole report, itself included, so that names in its
    // expression can be found whichever comes first.
    for (TKernPipeline* p : report) p->Open(report);
    // The names are listed without var, and not in the order in which the expression uses them.
    EXPECT_EQ(same.Sources(), (std::vector<std::string>{"Leistungen", "LeistungenList"}));
    EXPECT_EQ(detail.Sources(), (std::vector<std::string>{""}));

    services.First();
    same.First();
    detail.First();
    EXPECT_EQ(same.Count(), 2);
    EXPECT_EQ(detail.Current(), a1);
    // The old list is kept only to compare addresses; it is not read again, as the move below has
    // it replaced.
    TKernObjectList* before = same.List();
    // From a1 this goes to b1, the only service of reference B, so the dependent list shrinks from
    // two records to one.
    services.MoveBy(2);
    EXPECT_FALSE(same.AtEnd()) << "rebuilt for b1";
    EXPECT_NE(same.List(), before);
    EXPECT_EQ(same.Count(), 1);
    EXPECT_EQ(same.Current(), b1);
    // The detail pipeline is sent to its first record again before it is read, and then follows
    // its master to b1.
    detail.First();
    EXPECT_EQ(detail.Current(), b1);
}

TEST_F(KernPipeline, ExpressionsOfOtherThanObjectsGiveAnEmptyPipeline) {
    // In turn: a selection without hits, a number, a text and no expression. None of them yields
    // an object, so each must behave like an empty list and raise nothing.
    for (const char* expression : {"Leistung.allInstances->select(text = 'x')", "Leistung.allInstances->size",
                                   "Leistung.allInstances->first.text", ""}) {
        services.SetExpression(expression);
        services.Open({&services});
        services.First();
        EXPECT_TRUE(services.AtBeginning()) << expression;
        EXPECT_TRUE(services.AtEnd()) << expression;
        services.Last();
        EXPECT_EQ(services.Current(), nullptr) << expression;
        EXPECT_EQ(services.GetBookmark(), 0) << "index -1 after last on no records: " << expression;
        services.Close();
    }
    // A single object is no list, yet it makes a pipeline of one record.
    services.SetExpression("Leistung.allInstances->select(text = 'a2')->first");
    services.Open({&services});
    services.First();
    EXPECT_EQ(services.Count(), 1);
    EXPECT_EQ(services.Current(), a2);
}

TEST_F(KernPipeline, FieldsAreEvaluatedOncePerRecordUntilANamedPipelineMoves) {
    TKernPipeline other{"Andere", &engine};
    other.SetExpression("Leistung.allInstances");
    other.SetRoot(r.user);
    // This field depends on the position of the other pipeline, the next one only on the record of
    // its own.
    services.AddField("andere", "varAndere.text");
    services.AddField("laut", "text + '!'");
    const std::vector<TKernPipeline*> report{&services, &other};
    for (TKernPipeline* p : report) p->Open(report);
    services.First();
    other.First();
    EXPECT_EQ(services.FieldAsText("laut"), "a1!");
    EXPECT_EQ(services.FieldAsText("andere"), "a1");
    a1->TextMember()->SetAsString("neu");
    EXPECT_EQ(services.FieldAsText("text"), "neu") << "an attribute is itself";
    EXPECT_EQ(services.FieldAsText("laut"), "a1!") << "a computed value holds for the record";
    // There and back ends on a1 again, but the move alone is enough to drop the computed value.
    services.MoveBy(1);
    services.MoveBy(-1);
    EXPECT_EQ(services.FieldAsText("laut"), "neu!") << "evaluated again after a move";
    // Only the other pipeline moves, from a1 to b1; services stays on its record, so the new value
    // comes from the dependency.
    other.MoveBy(2);
    EXPECT_EQ(services.FieldAsText("andere"), "b1") << "its pipeline moved";
}

TEST_F(KernPipeline, AFieldErrorNamesTheFieldItsExpressionAndTheCause) {
    services.AddField("kaputt", "gibtEsNicht + 1");
    services.Open({&services});
    services.First();
    try {
        services.FieldAsText("kaputt");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        const std::string message = e.what();
        // Finding the text at position 0 makes this a test of the beginning; the cause follows in
        // the parentheses and is not fixed here.
        EXPECT_EQ(message.rfind("Error on calculating field 'kaputt', expression 'gibtEsNicht + 1' (", 0), 0u)
            << message;
        // The compared text has empty parentheses, so a longer message proves that a cause was
        // given.
        EXPECT_GT(message.size(), std::string("Error on calculating field 'kaputt', expression 'gibtEsNicht + 1' ()").size());
        EXPECT_EQ(message.back(), ')');
    }
    EXPECT_THROW(services.FieldAsText("kaputt"), EDatabaseError) << "raised again, not cached as empty";
    // One broken field leaves the others of the same record readable.
    EXPECT_EQ(services.FieldAsText("text"), "a1");
}

TEST_F(KernPipeline, ABandWalksItsPipelineRecordByRecord) {
    TReportLayout layout;
    TReportBand& band = layout.AddDetail("Zeile", "");
    band.Pipeline = &services;
    TReportLabel label;
    label.Name = "wert";
    // The second call reads the pipeline's own variable, so the output is right only if that
    // variable follows the band from record to record.
    label.EngineExpression = "OCL(Zeile, 'text') + ' ' + OCL(Zeile, 'varLeistungen.referenz')";
    band.Add(label);
    services.Open({&services});
    TBandEngine generation(layout);
    // The label's engine expression is evaluated by the same engine that the pipeline was built
    // with, which is where its variables are known.
    generation.SetEvaluator(&engine);
    EXPECT_EQ(generation.Generate(r.user).Text(), "Zeile: wert=a1 A\nZeile: wert=a2 A\nZeile: wert=b1 B\n");
}

}  // namespace
}  // namespace kalmor::test
