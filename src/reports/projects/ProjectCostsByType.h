#pragma once
// The costs of a project or of the projects of a container in a period
// (TrepProjSpesennachTyp, "Kostenübersicht"; for exactly one calendar month
// the title names the month and year): the open and billed expenses of the
// period per expense type, each type with its total, then the expenses
// without a type with theirs, and the grand total. Expenses that belong to
// no project are left out, with a message saying so.
#include <memory>
#include <string>

#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "platform/DateTime.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;

// The title of the period: the title, the long month name (translated) and
// the year when the period is exactly one calendar month, else the title.
std::string MonthTitle(const std::string& title, TDateTime from, TDateTime to);

class TrepProjSpesennachTyp : public TrepQorKernList {
    KERN_CLASS(TrepProjSpesennachTyp, TrepQorKernList)
public:
    // The information when expenses without a project were left out.
    static constexpr const char* kOhneProjekt =
        "Es kommen Speseneinträge vor, die keinem Projekt zugeordnet sind. Diese Speseneinträge werden im Bericht "
        "nicht aufgeführt.";

    TrepProjSpesennachTyp();
    ~TrepProjSpesennachTyp() override;
    TxonListHandle hdlSpesen;
    TQRKernBand& bndOhneTyp;
    TQRKernSimpleBand& bndSummary;
    TKernAsStringRenderer rndVerrechnet;
    TFormMessage dlgOhneProjekt;
    TDateTime Start = 0, End = 0;

    // The title before a period names its month.
    void SetTitle(const std::string& text) override;
    void theReportCreateReport(TObject* sender, bool& cancel);
    // The expenses of the last creation.
    TKernObjectList* Spesen() const { return spesen_.get(); }

private:
    std::string title_;
    std::unique_ptr<TKernObjectList> spesen_;
    TQRKernLabel* vom_ = nullptr;
    TQRKernLabel* bis_ = nullptr;
};

void RegisterExpensesByTypeReport();

}  // namespace kalmor
