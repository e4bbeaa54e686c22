#pragma once
// The parameter bases of the designable report forms: they preset their
// parameters, ask for them through the run's prompts (a declined prompt
// cancels the run) and publish them to the layout as variables whose values
// are the form's own attributes, so that a prompt changes them in place.
// - TrbVonBisBase: "varVonDatum" and "varBisDatum", the current month,
//   caption "Datumsintervall".
// - TrbVonBisJahr: the year ("Jahr auswählen"); 1 January to 31 December of
//   it, the current year also when the prompt is declined.
// - TrbVonBisLastMonth: the month before the current one.
// - TrbVonBisNoMonth: no preset dates, no caption.
// - TrbFaktVorschBase: no preset dates, the period and the project type
//   asked together ("varProjekttyp", typed ProjektTyp); "varAuftrag", "varIntern" and
//   "varProdukt" follow the chosen project type ("ProjekttypProduktiv",
//   "ProjekttypUnproduktiv", "ProjekttypProdukt"); all project types set
//   all three.
// - TrbStichdatumBase: "varStichDatum", today ("Stichdatum wählen").
// The designable reports register them (DesignableReports.h).
// - TrbKreuztabelleBase: the month ("Monat auswählen", the current one
//   preset; its first day in
//   "varVonDatum"); one cross-table container per row (the entries of a
//   container root, else the root) for the month by days, excluding
//   holidays when the rows are employees; the containers are deleted with
//   the form. The containers of the month chosen last are the list of the
//   handle "hdlKreuztabellenContainer" that data views may name as their
//   root (a second choice on the same form appends a new set; the handle
//   shows the new one).
#include <memory>
#include <string>
#include <vector>

#include "reports/forms/DesignableFormBase.h"

namespace kalmor {

// The period text of the reports: the start and the end as dates, an open
// start (zero) and an open end (beyond 300000) empty.
inline constexpr const char* kPeriodExpression =
    "if varVonDatum->datetofloat > 0 then varVonDatum.asstring else '' endif + ' - ' + "
    "if varBisDatum->datetofloat < 300000 then varBisDatum.asstring else '' endif";

class TBABoolean;
class TBADate;

class TrbVonBisBase : public TrbQorBase {
    KERN_CLASS(TrbVonBisBase, TrbQorBase)
public:
    TrbVonBisBase();
    ~TrbVonBisBase() override;
    void SetDefaultParameters() override;
    void AskParameters() override;

    TDateTime VonDatum() const;
    TDateTime BisDatum() const;
    const std::string& Caption() const { return promptCaption_; }

protected:
    void SetPeriod(TDateTime from, TDateTime to);
    std::unique_ptr<TBADate> vonDatum_, bisDatum_;
    std::string promptCaption_;
};

class TrbVonBisJahr : public TrbVonBisBase {
    KERN_CLASS(TrbVonBisJahr, TrbVonBisBase)
public:
    void SetDefaultParameters() override;
    void AskParameters() override;
};

class TrbVonBisLastMonth : public TrbVonBisBase {
    KERN_CLASS(TrbVonBisLastMonth, TrbVonBisBase)
public:
    void SetDefaultParameters() override;
};

class TrbVonBisNoMonth : public TrbVonBisBase {
    KERN_CLASS(TrbVonBisNoMonth, TrbVonBisBase)
public:
    void SetDefaultParameters() override;
};

class TrbFaktVorschBase : public TrbVonBisBase {
    KERN_CLASS(TrbFaktVorschBase, TrbVonBisBase)
public:
    TrbFaktVorschBase();
    ~TrbFaktVorschBase() override;
    void SetDefaultParameters() override;
    // The period and the project type ("Alle": none).
    void AskParameters() override;
    // The flags of the chosen project type (none: all project types), and
    // "varProjekttyp".
    void SetProjectType(TKernObject* projectType);
    // The project type of an object id as the prompt answers it; none for
    // an empty text, a text that is no object id, or an id of no project
    // type.
    TKernObject* ProjectTypeOfId(const std::string& id);
    bool Auftrag() const;
    bool Intern() const;
    bool Produkt() const;

private:
    std::unique_ptr<TBABoolean> auftrag_, intern_, produkt_;
};

class TrbStichdatumBase : public TrbQorBase {
    KERN_CLASS(TrbStichdatumBase, TrbQorBase)
public:
    TrbStichdatumBase();
    ~TrbStichdatumBase() override;
    void SetDefaultParameters() override;
    void AskParameters() override;
    TDateTime StichDatum() const;

private:
    std::unique_ptr<TBADate> stichDatum_;
    std::string promptCaption_;
};

class TKreuztabellenContainer;

class TrbKreuztabelleBase : public TrbQorBase {
    KERN_CLASS(TrbKreuztabelleBase, TrbQorBase)
public:
    TrbKreuztabelleBase();
    ~TrbKreuztabelleBase() override;
    void SetDefaultParameters() override;
    void AskParameters() override;
    // The containers of the month of the day, appended to the list.
    void CreateContainers(TDateTime day);
    const std::vector<TKreuztabellenContainer*>& Containers() const { return containers_; }
    TDateTime FirstDay() const;
    // "hdlKreuztabellenContainer": the list of the containers.
    TKernElement* HandleValue(const std::string& name) const override;

private:
    std::unique_ptr<TBADate> firstDay_;
    std::vector<TKreuztabellenContainer*> containers_;
    std::unique_ptr<TKernIndirectElement> containerList_;
    std::string promptCaption_;
};

}  // namespace kalmor
