#pragma once
// The working time control lists: the services (the expense control list:
// the expenses) of an employee or of every employee of a container in a
// period ("Periode"), one line per entry, a new page per employee, grouped
// per day with day and employee totals. A period of exactly one calendar
// month adds the month and the year to the title ("Arbeitszeitkontrolle
// März/2024"); an open start or end prints no date.
//
// - REPBEARBARBZEITPHASE: date, project, phase, text, minutes, charged mark;
//   by employee text, date, project code.
// - REPBEARBARBZEITPHASEMIN: landscape, with the times "Von:" and "Bis:";
//   by employee name, date, start time.
// - REPBEARBMONAT: date, project, activity, text, charged mark, minutes and,
//   with "Honorar anzeigen" ("PeriodeHonorar"), the fee and its sums;
//   charged services before open ones on the same day.
// - REPBEARBARBZEITKAVRIN: the provisional time record of the previous
//   month by default; the employee footer adds the target, the extra time of
//   the period, the overtime and the holiday balance; the page numbers
//   restart with every employee.
// - REPBEARBARBZEITKAVRINDEF: the definitive time record: charged services
//   only, the extra time from them, fields for the signatures.
// - REPBEARBSPESPHASE ("Spesenkontrolle"): the expenses with their count
//   and amount and the sums of both.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;
class TProjektEintrag;
class TProjektbearbeiter;

// What the lists share: the period, the entries and their bands.
class TrepBearbArbZeitList : public TrepQorKernList {
    KERN_CLASS(TrepBearbArbZeitList, TrepQorKernList)
public:
    ~TrepBearbArbZeitList() override;

    TxonExpressionHandle hdlBearbeiter;
    TKernRootedHandle* GetFormKernHandle() override { return &hdlBearbeiter; }
    std::shared_ptr<TReportRun> Generate() override;

    void theReportCreateReport(TObject* sender, bool& cancel);
    // Compares two entries (services or expenses) in the list's order.
    virtual int cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const;

    TDateTime PeriodStart() const { return start_; }
    TDateTime PeriodEnd() const { return end_; }

protected:
    struct TColumn {
        const char* caption;
        const char* key;  // what the line prints (Evaluate)
        double x, width;
        TLabelAlign align;
        bool summed;      // the day and employee footers sum it
    };
    TrepBearbArbZeitList(const std::string& title, bool timeRecord, bool definitive = false);
    // Lays out the bands over the columns.
    void Build(const std::vector<TColumn>& columns);
    virtual void DefaultPeriod(TDateTime& from, TDateTime& to) const;
    virtual bool Ask(TDateTime& from, TDateTime& to);
    // Appends the employee's entries of the period.
    virtual void Load(TProjektbearbeiter* employee, std::vector<TProjektEintrag*>& entries);
    virtual void Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result);
    // The extra time of the period: of every service (kind 0) or of the
    // charged ones (kind 2).
    int32_t ExtraTimeKind() const { return definitive_ ? 2 : 0; }
    // The employee's entries in the list.
    std::vector<TProjektEintrag*> EntriesOf(TProjektbearbeiter* employee) const;
    TProjektbearbeiter* EmployeeOf(TKernElement* element) const;

    std::string title_;
    bool timeRecord_;
    bool definitive_;  // the definitive time record
    bool showFee_ = false;
    TDateTime start_ = 0, end_ = 0;
    std::string periodCondition_;
    std::vector<TProjektEintrag*> entries_;
    std::unique_ptr<TKernObjectList> list_;
    TQRKernLabel* titleLabel_ = nullptr;  // the title, or the time record's sub-title
    std::vector<TxonQRLabel*> feeLabels_;
    TMinutesRenderer display_;
    TxonQRGroup* grpBearbeiter_ = nullptr;
    TQRKernSimpleBand* grpBearbFooter_ = nullptr;
};

class TrepBearbArbZeitPhase : public TrepBearbArbZeitList {
    KERN_CLASS(TrepBearbArbZeitPhase, TrepBearbArbZeitList)
public:
    TrepBearbArbZeitPhase();
    ~TrepBearbArbZeitPhase() override;
    int cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const override;

protected:
    explicit TrepBearbArbZeitPhase(bool withTimes);
};

class TrepBearbArbZeitPhaseMin : public TrepBearbArbZeitPhase {
    KERN_CLASS(TrepBearbArbZeitPhaseMin, TrepBearbArbZeitPhase)
public:
    TrepBearbArbZeitPhaseMin();
    ~TrepBearbArbZeitPhaseMin() override;
    int cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const override;
};

class TrepBearbMonat : public TrepBearbArbZeitList {
    KERN_CLASS(TrepBearbMonat, TrepBearbArbZeitList)
public:
    TrepBearbMonat();
    ~TrepBearbMonat() override;
    int cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const override;

protected:
    bool Ask(TDateTime& from, TDateTime& to) override;
};

class TrepBearbArbzeitKavrin : public TrepBearbArbZeitList {
    KERN_CLASS(TrepBearbArbzeitKavrin, TrepBearbArbZeitList)
public:
    TrepBearbArbzeitKavrin();
    ~TrepBearbArbzeitKavrin() override;
    int cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const override;

protected:
    explicit TrepBearbArbzeitKavrin(bool definitive);
    void DefaultPeriod(TDateTime& from, TDateTime& to) const override;
};

class TrepBearbArbZeitKavrinDef : public TrepBearbArbzeitKavrin {
    KERN_CLASS(TrepBearbArbZeitKavrinDef, TrepBearbArbzeitKavrin)
public:
    TrepBearbArbZeitKavrinDef();
    ~TrepBearbArbZeitKavrinDef() override;

protected:
    void Load(TProjektbearbeiter* employee, std::vector<TProjektEintrag*>& entries) override;
};

class TrepBearbSpesPhase : public TrepBearbArbZeitList {
    KERN_CLASS(TrepBearbSpesPhase, TrepBearbArbZeitList)
public:
    TrepBearbSpesPhase();
    ~TrepBearbSpesPhase() override;
    int cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const override;

protected:
    void Load(TProjektbearbeiter* employee, std::vector<TProjektEintrag*>& entries) override;
};

}  // namespace kalmor
