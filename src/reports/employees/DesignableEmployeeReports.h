#pragma once
// The designable reports about employees, rooted on an employee or a
// container of employees; working, target, holiday and overtime figures come
// from the employees' own operations, durations are minutes printed as
// hours.
// - TrbBearbMonat (RBBEARBMONAT): the services of the period per employee
//   and day. Its own list of services is the handle "hdlLeistungen"; each
//   run loads the open, then the charged services of the period of the
//   employee (a container: of each employee among its entries, when its
//   entries are employees; any other root: none). The title label
//   "lblTitel" reads its caption, the month and the year when the period is
//   one whole month, else its caption alone; "lblVonDatum" and
//   "lblBisDatum" the start and the end, empty when open.
// - TrbBearbAuswertung (RBBEARBAUSWERTUNG, landscape): turnover, costs,
//   productivity and the ratios per hour per employee.
// - TrbBearbSpesTyp (RBBEARBSPESTYP): the expenses to reimburse per
//   employee and expense type.
// - TrbBearbFerien (RBBEARBFERIEN): the holiday statement at the reference
//   date.
// - TrbBearbUeberstunden (RBBEARBUEBERSTUNDEN): working time, target time,
//   overtime and its balance per month of the year.
// - TrbBearbUeberzeit (RBBEARBUEBERZEIT): the yearly evaluation rows of the
//   chosen year ("Jahr für Arbeitszeitauswertung"), owned by the form as the
//   handle "AuswertJahre"; every run deletes the rows of the one before.
// - TrbBearbZeitabrechnung (RBBEARBZEITABRECHNUNG): the yearly time
//   statement of the year of the end date; the months after the end date's
//   month show no target or working time.
#include <map>
#include <memory>
#include <string>

#include "reports/forms/DesignableParameterBases.h"

namespace kalmor {

class TBAString;
class TKernObjectList;

class TrbBearbMonat : public TrbVonBisBase {
    KERN_CLASS(TrbBearbMonat, TrbVonBisBase)
public:
    TrbBearbMonat();
    ~TrbBearbMonat() override;
    void DoCalcReport() override;
    // Nothing to choose.
    void DoShowSelectionDialog() {}
    TKernElement* HandleValue(const std::string& name) const override;
    const std::string& TitleText() const { return title_; }
    const std::string& VonText() const { return von_; }
    const std::string& BisText() const { return bis_; }
    TKernObjectList* Services() const;

private:
    std::unique_ptr<TKernIndirectElement> services_;
    std::string title_, von_, bis_;
    std::map<std::string, std::unique_ptr<TBAString>> texts_;
};

class TrbBearbAuswertung : public TrbVonBisBase {
    KERN_CLASS(TrbBearbAuswertung, TrbVonBisBase)
public:
    TrbBearbAuswertung();
};

class TrbBearbSpesTyp : public TrbVonBisBase {
    KERN_CLASS(TrbBearbSpesTyp, TrbVonBisBase)
public:
    TrbBearbSpesTyp();
};

class TrbBearbFerien : public TrbStichdatumBase {
    KERN_CLASS(TrbBearbFerien, TrbStichdatumBase)
public:
    TrbBearbFerien();
};

class TrbBearbUeberstunden : public TrbVonBisJahr {
    KERN_CLASS(TrbBearbUeberstunden, TrbVonBisJahr)
public:
    TrbBearbUeberstunden();
};

class TrbBearbUeberzeit : public TrbQorBase {
    KERN_CLASS(TrbBearbUeberzeit, TrbQorBase)
public:
    TrbBearbUeberzeit();
    ~TrbBearbUeberzeit() override;
    void AskParameters() override;
    void DoCalcReport() override;
    TKernElement* HandleValue(const std::string& name) const override;
    int32_t Year() const { return year_; }
    TKernObjectList* Rows() const;

private:
    void DeleteRows();
    int32_t year_ = 0;
    std::unique_ptr<TKernIndirectElement> rows_;
};

class TrbBearbZeitabrechnung : public TrbVonBisBase {
    KERN_CLASS(TrbBearbZeitabrechnung, TrbVonBisBase)
public:
    TrbBearbZeitabrechnung();
};

std::unique_ptr<TReportLayout> BearbMonatLayout();
std::unique_ptr<TReportLayout> BearbAuswertungLayout();
std::unique_ptr<TReportLayout> BearbSpesTypLayout();
std::unique_ptr<TReportLayout> BearbFerienLayout();
std::unique_ptr<TReportLayout> BearbUeberstundenLayout();
std::unique_ptr<TReportLayout> BearbUeberzeitLayout();
std::unique_ptr<TReportLayout> BearbZeitabrechnungLayout();

}  // namespace kalmor
