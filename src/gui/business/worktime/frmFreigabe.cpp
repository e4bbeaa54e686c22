/*
 * Builds the two views of an approval: a detail form of four framed groups and a list with five
 * columns. The detail form's constructor stacks the groups on one panel and ties their controls to
 * the form's KernExpressionHandle by expressions, so that no code here copies values between the
 * object and the controls. The renderers used for this belong to the form, which is why its
 * destructor takes the panel down itself. The list merely describes its columns and leaves the
 * rest to its base class.
 */
#include "gui/business/worktime/frmFreigabe.h"

#include <QGridLayout>
#include <QGroupBox>

#include "app/dbmQorU.h"
#include "binding/FontSpec.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/xonKernDatePicker.h"

namespace kalmor {

namespace {

// "projektbearbeiter->select(aktiv)" on the object space.
TKernElementHandle* ActiveEmployees() { return dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr; }

}  // namespace

TfrmFreigabe::TfrmFreigabe() {
    setObjectName("frmFreigabe");
    setWindowTitle(FormText("Freigabe"));
    resize(520, 460);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    // Noted here so that the destructor deletes the panel ahead of the members and the base class.
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    int row = 0;
    {
        TFormRows who(rows.Group("Zuordnung", row++, 0), &KernExpressionHandle, renderers_);
        who.Caption("Bearbeiter:", 0, 0);
        // Both combos take their choices from ActiveEmployees(), which yields null if the main
        // data module does not exist when the form is built.
        cmbBearbeiter = who.LinkCombo("cmbBearbeiter", "bearbeiter", "", ActiveEmployees(), "", {{"", 180}}, 0, 1);
        who.Caption("Fremdperson:", 1, 0);
        cmbAnderer = who.LinkCombo("cmbAnderer", "anderer", "", ActiveEmployees(), "", {{"", 180}}, 1, 1);
        who.Grid()->setColumnStretch(1, 1);
    }
    {
        QGroupBox* group = rows.Group("Periode", row++, 0);
        TFormRows period(group, &KernExpressionHandle, renderers_);
        const auto picker = [&](const char* name, const char* expression) {
            auto* date = new TXonKernDatePickerEdit(group, name);
            date->setObjectName(name);
            date->KernProperties().SetExpression(expression);
            date->Binding().SetKernHandle(&KernExpressionHandle);
            date->setFixedWidth(120);
            return date;
        };
        period.Caption("Von:", 0, 0);
        dtpVon = picker("dtpVon", "von");
        period.Grid()->addWidget(dtpVon, 0, 1);
        period.Caption("Bis:", 0, 2);
        dtpBis = picker("dtpBis", "bis");
        period.Grid()->addWidget(dtpBis, 0, 3);
        // Column 4 is empty and takes the extra width, so the pickers stay next to their captions.
        period.Grid()->setColumnStretch(4, 1);
    }
    {
        TFormRows approval(rows.Group("Freigabe", row++, 0), &KernExpressionHandle, renderers_);
        // The stamp goes into column 1 of row r, beside the check box that the caller puts into
        // column 0 of that row.
        const auto stamp = [&](const char* name, const char* expression, int r) {
            TKernLabel* label = approval.Value(name, expression, "DateAndTimeRenderer", false, r, 1);
            TFontSpec bold;
            bold.Styles.Bold = true;
            label->SetBaseFont(bold);
            return label;
        };
        chkFreigabeSelbst = approval.Check("chkFreigabeSelbst", "Freigegeben durch Bearbeiter", "freigabeSelbst", 0, 0);
        lblFreigabeSelbstDatum = stamp("lblFreigabeSelbstDatum", "freigabeSelbstDatum", 0);
        chkFreigabeAnderer =
            approval.Check("chkFreigabeAnderer", "Freigegeben durch Fremdperson", "freigabeAnderer", 1, 0);
        lblFreigabeAndererDatum = stamp("lblFreigabeAndererDatum", "freigabeAndererDatum", 1);
        approval.Grid()->setColumnStretch(1, 1);
    }
    {
        TFormRows remark(rows.Group("Bemerkung", row++, 0), &KernExpressionHandle, renderers_);
        remark.Memo("memBemerkung", "bemerkung", 0, 0, 80);
    }
    rows.Grid()->setColumnStretch(0, 1);
    // row is 4 by now, one past the groups in rows 0 to 3; stretching this empty row keeps the
    // groups at the top.
    rows.Grid()->setRowStretch(row, 1);
}

TfrmFreigabe::~TfrmFreigabe() {
    // This body runs before renderers_ is destroyed, so the controls on the panel, which Qt
    // deletes along with it, are gone while their renderers still exist.
    for (QWidget* widget : ownWidgets_) delete widget;
}

TfrmFreigabeList::TfrmFreigabeList() { setObjectName("frmFreigabeList"); }

std::vector<TDesignColumn> TfrmFreigabeList::DesignColumns() {
    const auto stamp = [](const char* expression, const char* caption, int width) {
        TDesignColumn c = ListColumn(expression, caption, width);
        // The list names the renderer with its module in front, whereas the detail form asks for
        // the same one by its bare name.
        c.RendererName = "dbmQOR.DateAndTimeRenderer";
        return c;
    };
    return {ListColumn("von", "Von", 75), ListColumn("bis", "Bis", 75),
            stamp("freigabeselbstdatum", "Freigabe am", 115), ListColumn("anderer", "Fremdperson", 100),
            stamp("freigabeAndererDatum", "Freigabe Fremdperson am", 165)};
}

TFormClass FreigabeFormClass() { return ProvidedFormClass<TfrmFreigabe>(); }
TFormClass FreigabeListFormClass() { return ProvidedFormClass<TfrmFreigabeList>(); }

}  // namespace kalmor
