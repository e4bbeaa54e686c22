/*
 * Lets the user pick a data source and one of its fields as the condition of a report label.
 * EditCondition creates the form, presets it through Prepare, and after OK writes the texts of the
 * two boxes back to the label. The field list depends on the source box: a change there refills it
 * for the source now shown.
 */
#include "gui/forms/EditCondition.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>

#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"
#include "reports/engine/ConditionalComponents.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// Signals are blocked during the refill, so filling the source list in Prepare does not start
// cmbPipelineChange. The search ignores case; a name that is not in the list gives index -1, which
// leaves the box without a selection and with an empty text.
void Fill(QComboBox& box, const std::vector<std::string>& items, const std::string& selected) {
    const QSignalBlocker block(&box);
    box.clear();
    for (const std::string& item : items) box.addItem(ToQString(item));
    box.setCurrentIndex(box.findText(ToQString(selected), Qt::MatchFixedString));
}

}  // namespace

TfrmEditCondition::TfrmEditCondition(QWidget* owner)
    : TdlgBase(owner), pipeline_(new QComboBox), field_(new QComboBox), clear_(new QPushButton(Tr("Löschen"))) {
    setObjectName("frmEditCondition");
    setWindowTitle(Tr("Bedingungsfeld auswählen"));
    pipeline_->setObjectName("cmbPipeline");
    field_->setObjectName("cmbField");
    clear_->setObjectName("btnClear");
    pipeline_->setMinimumWidth(200);
    field_->setMinimumWidth(200);
    auto* grid = new QGridLayout(&Client());
    const auto row = [grid](int at, const char* caption, QComboBox* box) {
        auto* label = new QLabel(Tr(caption));
        label->setBuddy(box);
        grid->addWidget(label, at, 0);
        grid->addWidget(box, at, 1);
    };
    row(0, "Datenquelle:", pipeline_);
    row(1, "Datenfeld:", field_);
    grid->setRowStretch(2, 1);
    // "Löschen" stands left of OK and Abbrechen.
    if (auto* buttons = qobject_cast<QHBoxLayout*>(OkButton().parentWidget()->layout())) buttons->insertWidget(0, clear_);
    connect(pipeline_, &QComboBox::currentIndexChanged, this, [this] { cmbPipelineChange(); });
    // Clearing a selected source already refills the field list through cmbPipelineChange; the
    // second call makes sure that no field stays selected.
    connect(clear_, &QPushButton::clicked, this, [this] {
        pipeline_->setCurrentIndex(-1);
        field_->setCurrentIndex(-1);
    });
}

void TfrmEditCondition::Prepare(const TReportLayout& layout, const std::string& pipeline, const std::string& field) {
    layout_ = &layout;
    Fill(*pipeline_, ConditionPipelineNames(layout), pipeline);
    // Asks the box for the source, not the argument: if the layout does not have that source, the
    // fields are those of an empty source name.
    Fill(*field_, ConditionFieldNames(layout, ResultPipeline()), field);
}

void TfrmEditCondition::cmbPipelineChange() {
    // Without a layout there is nothing to list. The pointer is borrowed, so the layout must stay
    // alive while the dialog is in use.
    if (layout_) Fill(*field_, ConditionFieldNames(*layout_, ResultPipeline()), std::string());
}

std::string TfrmEditCondition::ResultPipeline() const { return FromQString(pipeline_->currentText()); }
std::string TfrmEditCondition::ResultField() const { return FromQString(field_->currentText()); }

bool EditCondition(const TReportLayout& layout, TReportLabel& label, WindowHandle parent) {
    std::unique_ptr<TfrmEditCondition> form(TfrmBase::CreateWithOwnerWindow<TfrmEditCondition>(parent));
    form->Prepare(layout, label.CondPipeline, label.CondField);
    if (form->exec() != QDialog::Accepted) return false;
    SetLabelCondition(label, form->ResultPipeline(), form->ResultField());
    return true;
}

}  // namespace kalmor
