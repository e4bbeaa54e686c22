/*
 * Checks the designer's model of data views against a real type system: how fields get their
 * types, how a view finds its master, and how edits reach the rest of the layout. The fixture
 * holds one layout, and Wrap puts an editing object on the view at an index; edits go straight
 * into the layout, so the tests look there for the result. Further tests need no fixture: they
 * cover the placing of windows and the round trip of the views through the layout's text.
 */
#include "reports/engine/DesignerDataViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclTypeAccess.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutText.h"
#include "reports/tests/ReportSpace.h"

using namespace kalmor;

namespace {

class DataViews : public ::testing::Test {
protected:
    test::ReportSpace fixture;
    TKernOcl ocl;
    TReportLayout layout;

    // Types are compared by pointer in the tests, so they come from the same type system that the
    // views use.
    TKernValueTypeInfo* ClassType(const std::string& name) const {
        return fixture.space.System()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName(name);
    }
    // Root is a service, CurrentUser an employee; Eintraege has no value.
    TdaKernDataView::THandleType Handles() const {
        // The function captures the fixture, so it must not outlive the test. A null type stands
        // for a handle without a value.
        return [this](const std::string& handle) -> TKernValueTypeInfo* {
            if (handle == "Root") return ClassType("Leistung");
            if (handle == "CurrentUser") return ClassType("Projektbearbeiter");
            return nullptr;
        };
    }
    // Root names a handle and Master another data view; the tests fill one of the two and leave
    // the other empty.
    TReportDataView& AddView(const std::string& name, const std::string& root, const std::string& master,
                             const std::string& expression) {
        TReportDataView view;
        view.Name = name;
        view.Root = root;
        view.Master = master;
        view.Expression = expression;
        return layout.DataViews.emplace_back(std::move(view));
    }
    // The object is tied to a position in the layout, so views are added before they are wrapped
    // and removing one shifts those behind it.
    TdaKernDataView Wrap(size_t index) { return TdaKernDataView(layout, index, ocl, Handles()); }
};

}  // namespace

TEST_F(DataViews, AFieldIsTypedByTheAttributeItsExpressionGives) {
    AddView("Liste", "Root", "", "self");
    struct Case {
        const char* expression;
        TFieldDataType type;
        int width;
        TLabelAlign align;
    };
    const Case cases[] = {
        {"wertExt", TFieldDataType::Currency, 30, TLabelAlign::Right},
        {"datum", TFieldDataType::Date, 50, TLabelAlign::Left},
        {"verdeckt", TFieldDataType::Boolean, 10, TLabelAlign::Left},
        {"minutenExt", TFieldDataType::Integer, 30, TLabelAlign::Right},
        {"kurs", TFieldDataType::Double, 30, TLabelAlign::Right},
        {"text", TFieldDataType::String, 50, TLabelAlign::Left},
        // An object and an expression that does not check leave the field
        // as it was.
        {"rechnung", TFieldDataType::Time, 77, TLabelAlign::Center},
        {"gibtEsNicht", TFieldDataType::Time, 77, TLabelAlign::Center},
    };
    TdaKernDataView view = Wrap(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const int index = view.AddField();
        // Time, 77 and Center are values that none of the typed cases expects. They have to be set
        // before the expression, which then either overwrites all three or, for the last two
        // cases, none.
        view.View().Fields[static_cast<size_t>(index)].DataType = TFieldDataType::Time;
        view.SetDisplayWidth(index, 77);
        view.SetAlignment(index, TLabelAlign::Center);
        view.SetFieldExpression(index, c.expression);
        EXPECT_EQ(view.DataType(index), c.type);
        EXPECT_EQ(view.DisplayWidth(index), c.width);
        EXPECT_EQ(view.Alignment(index), c.align);
        // A field without alias is named after its expression.
        EXPECT_EQ(view.FieldAlias(index), c.expression);
    }
    EXPECT_TRUE(view.Changed());
}

TEST_F(DataViews, TheMasterIsAHandleOrAnotherDataViewTheDataViewWinningATie) {
    // This data view shares its name with a handle on purpose: the handle Root is a service, the
    // view Root an employee, so the type tells which one was taken.
    AddView("Root", "CurrentUser", "", "self");
    AddView("Liste", "Root", "", "self");
    TdaKernDataView liste = Wrap(1);
    EXPECT_EQ(liste.MasterText(), "Root");
    // "Root" stands here twice, once for the data view and once for the handle. Liste itself is
    // not offered as its own master.
    EXPECT_EQ(liste.MasterCandidates(), (std::vector<std::string>{"Root", "Root", "Eintraege", "CurrentUser"}));
    EXPECT_EQ(ocltypes::ExpressionName(liste.ElementType()), "Leistung");

    // "Root" names the data view as well as the handle: the data view wins.
    liste.SetMaster("Root");
    // Choosing a data view empties Root, and choosing a handle empties Master, so only one of the
    // two is ever set by SetMaster.
    EXPECT_EQ(layout.DataViews[1].Master, "Root");
    EXPECT_EQ(layout.DataViews[1].Root, "");
    EXPECT_EQ(ocltypes::ExpressionName(liste.ContextType()), "Projektbearbeiter");

    // The flag is cleared first so that it shows this call alone: an unknown name changes nothing
    // and does not mark the view as changed.
    liste.ClearChanged();
    liste.SetMaster("Niemand");
    EXPECT_FALSE(liste.Changed());
    EXPECT_EQ(layout.DataViews[1].Master, "Root");

    liste.SetMaster("Eintraege");
    EXPECT_EQ(layout.DataViews[1].Root, "Eintraege");
    EXPECT_EQ(layout.DataViews[1].Master, "");
    EXPECT_EQ(liste.MasterText(), "Eintraege");
    // The handle is known and accepted, but it has no value, so there is no type for expressions
    // to start from.
    EXPECT_EQ(liste.ContextType(), nullptr);
    // The tie is decided the same way when only the type is asked for: the handle would have given
    // Leistung.
    EXPECT_EQ(liste.MasterType("Root"), ClassType("Projektbearbeiter"));
    EXPECT_EQ(liste.MasterType("CurrentUser"), ClassType("Projektbearbeiter"));
}

TEST_F(DataViews, AMasterChainThatComesBackToItselfHasNoType) {
    AddView("A", "", "B", "self");
    AddView("B", "", "A", "self");
    // A's type depends on B's and B's on A's. The search has to notice the circle and give no type
    // instead of following it without end.
    EXPECT_EQ(Wrap(0).ElementType(), nullptr);
    EXPECT_EQ(Wrap(1).ContextType(), nullptr);
}

TEST_F(DataViews, RenamingTheDataViewRenamesWhatNamesIt) {
    AddView("Liste", "Root", "", "self");
    // This view hangs on Liste by name, like the band, the nested band and the label's condition
    // below; each kind of reference has to follow a rename.
    AddView("Unter", "", "Liste", "rechnung");
    TReportBand& band = layout.AddDetail("Zeile", "");
    band.PipelineName = "Liste";
    TReportLabel label;
    label.CondPipeline = "Liste";
    label.CondField = "text";
    band.Add(label);
    band.SubDetails.push_back(MakeBand("Sub", TBandKind::Detail, 5));
    band.SubDetails[0]->PipelineName = "Liste";

    TdaKernDataView view = Wrap(0);
    view.SetName("Kunden");
    // The user name is derived from the name with the prefix Kern_, so it changes along with it.
    EXPECT_EQ(view.UserName(), "Kern_Kunden");
    EXPECT_EQ(band.PipelineName, "Kunden");
    EXPECT_EQ(band.SubDetails[0]->PipelineName, "Kunden");
    EXPECT_EQ(band.Labels[0].CondPipeline, "Kunden");
    EXPECT_EQ(layout.DataViews[1].Master, "Kunden");
    // The renamed layout still checks: its master is found by the new name.
    EXPECT_EQ(ocltypes::ExpressionName(Wrap(1).ElementType()), "Rechnung");

    // Removing it clears what named it: no condition, no pipeline, no master.
    RemoveDataView(layout, 0);
    // Unter has moved up to index 0, the position "view" was made for, so that object is not used
    // after the removal.
    ASSERT_EQ(layout.DataViews.size(), 1u);
    EXPECT_EQ(layout.DataViews[0].Name, "Unter");
    EXPECT_EQ(layout.DataViews[0].Master, "");
    EXPECT_EQ(band.PipelineName, "");
    EXPECT_EQ(band.SubDetails[0]->PipelineName, "");
    EXPECT_EQ(band.Labels[0].CondPipeline, "");
    // The field goes together with the pipeline, since a field name without a pipeline is no
    // condition.
    EXPECT_EQ(band.Labels[0].CondField, "");
}

TEST_F(DataViews, ImportingAttributesTwiceAddsThemTwiceWithoutOverridesOrObjects) {
    AddView("Liste", "Root", "", "self");
    TdaKernDataView view = Wrap(0);
    view.ImportAttributes();
    const int once = view.FieldCount();
    // Stops the test here if little was imported, as the checks in the loop would then prove next
    // to nothing.
    ASSERT_GT(once, 10);
    bool sawCurrency = false;
    for (int i = 0; i < once; ++i) {
        // Attributes whose names begin with x are left out of the import, although an expression
        // can still name them, as the report tests do with xWertExt.
        EXPECT_NE(view.FieldAlias(i).front(), 'x') << view.FieldAlias(i);
        EXPECT_EQ(view.FieldAlias(i), view.FieldExpression(i));
        if (view.FieldAlias(i) == "wertExt") {
            sawCurrency = true;
            EXPECT_EQ(view.DataType(i), TFieldDataType::Currency);
        }
    }
    EXPECT_TRUE(sawCurrency);
    view.ImportAttributes();
    // The import does not look for fields that are already there. It appends the same attributes
    // in the same order, so field i returns at i + once.
    ASSERT_EQ(view.FieldCount(), 2 * once);
    for (int i = 0; i < once; ++i) EXPECT_EQ(view.FieldAlias(i), view.FieldAlias(i + once));

    // Without an element type nothing is imported.
    AddView("Leer", "Eintraege", "", "self");
    // The handle Eintraege has no value, so "self" has no type whose attributes could be listed.
    TdaKernDataView empty = Wrap(1);
    empty.ImportAttributes();
    EXPECT_EQ(empty.FieldCount(), 0);
}

TEST_F(DataViews, TheFieldDialogAppliesItsValuesInOrder) {
    AddView("Liste", "Root", "", "self");
    TdaKernDataView view = Wrap(0);
    // A new field with an empty width keeps the width its type gave it.
    const int added = ApplyFieldDialog(view, -1, {"Betrag", "#,0.00;-#,0.00", "wertExt", "", -1});
    // The index -1 asked for a new field. The expression typed it as Currency, giving width 30 and
    // right alignment; the empty width and the alignment -1 then left both as they were.
    EXPECT_EQ(view.FieldAlias(added), "Betrag");
    EXPECT_EQ(view.DisplayWidth(added), 30);
    EXPECT_EQ(view.Alignment(added), TLabelAlign::Right);
    EXPECT_EQ(view.DisplayFormat(added), "#,0.00;-#,0.00");

    // Here width and alignment are given, so 40 and Center (index 1) win over the 50 and Left that
    // a date brings. This only works because the expression is applied before them.
    ApplyFieldDialog(view, added, {"Datum", "dd/mm/yyyy", "datum", "40", 1});
    EXPECT_EQ(view.FieldAlias(added), "Datum");
    EXPECT_EQ(view.FieldExpression(added), "datum");
    EXPECT_EQ(view.DisplayWidth(added), 40);
    EXPECT_EQ(view.Alignment(added), TLabelAlign::Center);

    // A width that is no whole number stops after alias, expression and
    // format were set.
    EXPECT_THROW(ApplyFieldDialog(view, added, {"Text", "", "text", "breit", 2}), EConvertError);
    // The call failed at the width, after the new expression had already typed the field as a
    // text. That is where 50 and Left come from: the earlier 40 and Center are gone, and the
    // requested alignment 2 was never reached.
    EXPECT_EQ(view.FieldAlias(added), "Text");
    EXPECT_EQ(view.DisplayFormat(added), "");
    EXPECT_EQ(view.DisplayWidth(added), 50);
    EXPECT_EQ(view.Alignment(added), TLabelAlign::Left);
}

TEST_F(DataViews, TheDataSourceDialogSetsNameMasterAndExpressionAndTheResultTypeShowsAChange) {
    AddView("Liste", "Root", "", "self");
    TdaKernDataView view = Wrap(0);
    TKernValueTypeInfo* before = view.ResultType(view.Expression());
    EXPECT_EQ(before, ClassType("Leistung"));
    // An empty expression gives the type of the context itself, the same as "self".
    EXPECT_EQ(view.ResultType(""), ClassType("Leistung"));
    ApplyDataSourceDialog(view, "Projekte", "CurrentUser", "self");
    EXPECT_EQ(layout.DataViews[0].Name, "Projekte");
    EXPECT_EQ(layout.DataViews[0].Root, "CurrentUser");
    // The expression is the same, but its context went from a service to an employee. Comparing
    // the result type before and after the dialog therefore shows a change that the expression
    // alone would hide.
    EXPECT_NE(view.ResultType("self"), before);
    EXPECT_EQ(view.ResultType("gibtEsNicht"), nullptr);
}

TEST_F(DataViews, TheLayoutFactoryMakesALabelOfTheField) {
    TDataViewField field;
    field.Name = "Betrag";
    field.Expression = "wertExt";
    field.DisplayFormat = "#,0.00;-#,0.00";
    field.DisplayWidth = 30;
    field.Align = TLabelAlign::Right;
    const TReportLabel label = TxonLayoutFactory::CreateComponent(field, 12, 1);
    EXPECT_EQ(label.Expression, "wertExt");
    EXPECT_EQ(label.DisplayFormat, "#,0.00;-#,0.00");
    EXPECT_EQ(label.Style.Align, TLabelAlign::Right);
    EXPECT_DOUBLE_EQ(label.Style.X, 12);
    // The label does not take over the display width as it is: 30 becomes 18.
    EXPECT_DOUBLE_EQ(label.Style.Width, 18);
    EXPECT_STREQ(TxonLayoutFactory::ComponentClass(TFieldDataType::Currency), "TppXonDBText");
}

TEST(DataViewWindows, ANewWindowGoesRightOfTheLeftmostRunOfWindows) {
    struct Case {
        const char* name;
        std::vector<TDataViewPlace> windows;
        int width, height;
        TDataViewPlace expected;
    };
    // A new window stands 50 to the right of the run: 10 + 200 + 50 = 260. In "gap" the next
    // window begins 390 after the right edge 210, so the run ends. In "run" the windows come
    // unsorted; the right edges are 410 and 500, and 500 + 50 = 550. The narrow page keeps 25
    // free: the left edge stops at 240 - 25 = 215, and the height shrinks to 120 - 10 - 25 = 85.
    const Case cases[] = {
        {"none", {}, 800, 600, {10, 10, 200, 160}},
        {"one", {{10, 10, 200, 160}}, 800, 600, {260, 10, 200, 160}},
        // The run stops at a gap over 188 pixels: the new window fills it.
        {"gap", {{10, 10, 200, 160}, {600, 10, 200, 160}}, 1200, 600, {260, 10, 200, 160}},
        // Within 188 pixels the run goes on, the widest right edge counts.
        {"run", {{300, 10, 200, 160}, {10, 10, 400, 160}}, 1200, 600, {550, 10, 200, 160}},
        {"narrow page", {{10, 10, 200, 160}}, 240, 120, {215, 10, 200, 85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDataViewPlace p = PlaceNewDataViewWindow(c.windows, c.width, c.height);
        EXPECT_EQ(p.Left, c.expected.Left);
        EXPECT_EQ(p.Top, c.expected.Top);
        EXPECT_EQ(p.Width, c.expected.Width);
        EXPECT_EQ(p.Height, c.expected.Height);
    }
    // A stored place outside the page is pulled back until 25 remain visible: 800 - 25 = 775 and
    // 600 - 25 = 575.
    const TDataViewPlace stored = PlaceStoredDataViewWindow({900, 700, 200, 160}, 800, 600);
    EXPECT_EQ(stored.Left, 775);
    EXPECT_EQ(stored.Top, 575);
}

TEST(DataViewText, FieldTypesFormatsAndWindowPlacesSurviveTheLayoutText) {
    TReportLayout layout;
    TReportDataView view;
    view.Name = "Liste";
    view.Root = "Root";
    view.Expression = "self";
    view.Place = {20, 30, 200, 160};
    // One field keeps its defaults and the other sets everything, so both forms of the field line
    // are written.
    TDataViewField plain;
    plain.Name = "text";
    TDataViewField amount;
    amount.Name = "Betrag";
    amount.Expression = "wertExt";
    amount.DataType = TFieldDataType::Currency;
    amount.DisplayFormat = "#,0.00;-#,0.00";
    amount.DisplayWidth = 30;
    amount.Align = TLabelAlign::Right;
    view.Fields = {plain, amount};
    layout.DataViews.push_back(view);

    const std::string text = WriteLayoutText(layout);
    // A plain field keeps the short line.
    EXPECT_NE(text.find("field name=\"text\" expression=\"\"\n"), std::string::npos) << text;
    const auto read = ReadLayoutText(text);
    ASSERT_EQ(read->DataViews.size(), 1u);
    const TReportDataView& back = read->DataViews[0];
    EXPECT_EQ(back.Place.Left, 20);
    EXPECT_EQ(back.Place.Height, 160);
    EXPECT_EQ(back.Fields[1].DataType, TFieldDataType::Currency);
    EXPECT_EQ(back.Fields[1].DisplayFormat, "#,0.00;-#,0.00");
    EXPECT_EQ(back.Fields[1].DisplayWidth, 30);
    EXPECT_EQ(back.Fields[1].Align, TLabelAlign::Right);
    // Writing the layout again must give the same text, which also covers the values not compared
    // one by one above.
    EXPECT_EQ(WriteLayoutText(*read), text);

    // Hostile values are refused.
    for (const char* bad : {"type=money format=\"\" displayWidth=1 align=left",
                            "type=string format=\"\" displayWidth=-5 align=left",
                            "type=string format=\"\" displayWidth=5 align=middle",
                            "type=string format=\"\" align=left"}) {
        // Each case extends the short line of the plain field with one fault: an unknown type, a
        // negative width, an unknown alignment, a missing width. The rest of the text stays valid,
        // so the refusal comes from that line.
        std::string hostile = text;
        const std::string was = "field name=\"text\" expression=\"\"";
        hostile.replace(hostile.find(was), was.size(), was + " " + bad);
        EXPECT_THROW(ReadLayoutText(hostile), ELayoutTextError) << bad;
    }
    std::string far = text;
    // The 7 is the length of "left=20", so only that number of the window's place changes.
    far.replace(far.find("left=20"), 7, "left=99999");
    EXPECT_THROW(ReadLayoutText(far), ELayoutTextError);
}
