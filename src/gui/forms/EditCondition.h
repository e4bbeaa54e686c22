#pragma once
// The condition dialog of a layout component, TfrmEditCondition
// "Bedingungsfeld auswählen": the data source ("Datenquelle:", cmbPipeline:
// the layout's data views) and the data field ("Datenfeld:", cmbField: the
// fields of the chosen data source, filled again when the source changes),
// "OK", "Abbrechen" and "Löschen" (empties both lists, so that OK removes the
// condition). Its rules are reports/engine/ConditionalComponents.h.
#include <string>

#include "foundation/AbstractGui.h"
#include "gui/forms/BaseForms.h"

class QComboBox;
class QPushButton;

namespace kalmor {

struct TReportLayout;
struct TReportLabel;

class TfrmEditCondition : public TdlgBase {
public:
    explicit TfrmEditCondition(QWidget* owner = nullptr);
    // Fills the lists from the layout and selects the present condition.
    void Prepare(const TReportLayout& layout, const std::string& pipeline, const std::string& field);
    std::string ResultPipeline() const;
    std::string ResultField() const;

    QComboBox& cmbPipeline() const { return *pipeline_; }
    QComboBox& cmbField() const { return *field_; }
    QPushButton& btnClear() const { return *clear_; }

private:
    void cmbPipelineChange();
    const TReportLayout* layout_ = nullptr;
    QComboBox* pipeline_;
    QComboBox* field_;
    QPushButton* clear_;
};

// Edits the label's condition; on OK the label takes the result, on cancel
// nothing changes. Answers whether OK was pressed.
bool EditCondition(const TReportLayout& layout, TReportLabel& label, WindowHandle parent = WindowHandle());

}  // namespace kalmor
