#pragma once
// The invoice proposals per project: worksheets of what is still open for
// billing on a project in a period (open services, expenses, outlays and
// advances not yet billed) with boxes to tick what is to be done, and, in
// five of them, an overview of the fees per employee level.
//
// - TrepFakturavorschlagP, -PInt: the projects of a container by project
//   leader ("Fakturavorschläge nach Projektleitern"; PInt with recorded and
//   billable minutes, without outlays);
// - TrepFakturavorschlagPHBStv, -PHBStvOK: by deputy main editor, without
//   the overview (OK without the code columns);
// - TrepFakturavorschlagPDet, -PDetOK, -PDetMwst: one project
//   ("Fakturavorschlag"; OK without outlays and code columns, Mwst with VAT
//   and gross columns).
//
// The level overview lives in an object space of the report's own
// (mdlLocal, sysLocal): one Stufenzeile per employee level and one Total,
// created in the report's model only, freed with the report; it never
// touches the session's object space or its database. The overview sums
// the period's entries as the database returns them (an SQL date condition
// on a stored link; the same condition in memory for a link without
// mapper), the sections filter the project's lists in memory.
//
// The list reports print only the projects with an entry dated in the
// period (and of the chosen project type), each project on a page of its
// own (the title on the first); the single reports print their project
// with whatever sections it has.
#include <memory>
#include <string>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "kern/KernComparer.h"
#include "platform/DateTime.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernSystem;
class TKernObject;
class TReportLocalSpace;

// What differs between the seven reports.
enum class TFaktVorschlagArt { P, PInt, PHBStv, PHBStvOK, PDet, PDetOK, PDetMwst };

// The part the seven report forms share: period, filters, renderers, the
// local object space and the bands below the project.
class TFaktVorschlagKern {
public:
    TFaktVorschlagKern(TrepQorKern& form, TFaktVorschlagArt art);
    ~TFaktVorschlagKern();

    TFaktVorschlagArt Art() const { return art_; }
    bool IsList() const;
    bool HasOverview() const;
    bool HasOutlays() const;
    bool HasCodes() const;
    bool HasVat() const { return art_ == TFaktVorschlagArt::PDetMwst; }

    TDateTime Start = 0;
    TDateTime End = 0;
    std::string ProjectType;
    std::string DateCondition;

    TKernFilter fltProjekte, fltDatum, fltVorschuss;
    // The order of the projects: by project leader (deputy main editor)
    // name and code; a project without one sorts first.
    TKernComparer cmpProjekte;
    TKernAsStringRenderer rndBoolean, rndMinus;
    // Minutes of the expression as the setting "AnzeigeMinuten" shows them;
    // the period (lblPeriode).
    TKernAsStringRenderer rndMinuten, rndPeriode;
    // The overview footer: its expressions on the Total object (as text,
    // with "- " in front, as minutes).
    TKernAsStringRenderer rndTotal, rndTotalMinus, rndTotalMinuten;
    // The level lines: their members as text and as minutes.
    TKernAsStringRenderer rndZeile, rndZeileMinuten;

    // The report's own object space (nullptr for the reports without
    // overview) and its Total object.
    TKernSystem* LocalSystem() const;
    TKernObject* Total() const { return total_; }

    // Asks for the period; false cancels.
    bool CreateReport(IReportPrompts& prompts);
    bool ProjekteFilter(TKernDirectElement* element) const;
    bool DatumFilter(TKernDirectElement* element) const;
    bool VorschussFilter(TKernDirectElement* element) const;
    // The level lines of the project, made in the local space; the Total
    // object holds the project's totals afterwards.
    void BearbeiterstufenMakeCurrent(TKernElement* root, TKernIndirectElement* result);
    std::string PeriodeText() const;

    // The labels of the project band and the bands below it.
    void BuildBands(TQRKernBand& project);

private:
    bool InPeriod(TKernObject* entry) const;
    void BuildHeader(TQRKernBand& project);
    void BuildOverview(TQRKernBand& project);
    void BuildSection(TQRKernBand& project, int section);
    TrepQorKern& form_;
    TFaktVorschlagArt art_;
    std::unique_ptr<TReportLocalSpace> local_;
    TKernObject* total_ = nullptr;
};

class TrepFakturavorschlagP : public TrepQorKernList {
    KERN_CLASS(TrepFakturavorschlagP, TrepQorKernList)
public:
    TrepFakturavorschlagP() : TrepFakturavorschlagP(TFaktVorschlagArt::P) {}
    ~TrepFakturavorschlagP() override;
    TFaktVorschlagKern& Kern() { return *kern_; }

protected:
    explicit TrepFakturavorschlagP(TFaktVorschlagArt art);

private:
    std::unique_ptr<TFaktVorschlagKern> kern_;
};

class TrepFakturavorschlagPInt : public TrepFakturavorschlagP {
    KERN_CLASS(TrepFakturavorschlagPInt, TrepFakturavorschlagP)
public:
    TrepFakturavorschlagPInt() : TrepFakturavorschlagP(TFaktVorschlagArt::PInt) {}
};

class TrepFakturavorschlagPHBStv : public TrepFakturavorschlagP {
    KERN_CLASS(TrepFakturavorschlagPHBStv, TrepFakturavorschlagP)
public:
    TrepFakturavorschlagPHBStv() : TrepFakturavorschlagP(TFaktVorschlagArt::PHBStv) {}
};

class TrepFakturavorschlagPHBStvOK : public TrepFakturavorschlagP {
    KERN_CLASS(TrepFakturavorschlagPHBStvOK, TrepFakturavorschlagP)
public:
    TrepFakturavorschlagPHBStvOK() : TrepFakturavorschlagP(TFaktVorschlagArt::PHBStvOK) {}
};

class TrepFakturavorschlagPDet : public TrepQorKernSingle {
    KERN_CLASS(TrepFakturavorschlagPDet, TrepQorKernSingle)
public:
    TrepFakturavorschlagPDet() : TrepFakturavorschlagPDet(TFaktVorschlagArt::PDet) {}
    ~TrepFakturavorschlagPDet() override;
    TFaktVorschlagKern& Kern() { return *kern_; }

protected:
    explicit TrepFakturavorschlagPDet(TFaktVorschlagArt art);

private:
    std::unique_ptr<TFaktVorschlagKern> kern_;
};

class TrepFakturavorschlagPDetOK : public TrepFakturavorschlagPDet {
    KERN_CLASS(TrepFakturavorschlagPDetOK, TrepFakturavorschlagPDet)
public:
    TrepFakturavorschlagPDetOK() : TrepFakturavorschlagPDet(TFaktVorschlagArt::PDetOK) {}
};

// Only extends the layout of TrepFakturavorschlagPDet.
class TrepFakturavorschlagPDetMwst : public TrepFakturavorschlagPDet {
    KERN_CLASS(TrepFakturavorschlagPDetMwst, TrepFakturavorschlagPDet)
public:
    TrepFakturavorschlagPDetMwst() : TrepFakturavorschlagPDet(TFaktVorschlagArt::PDetMwst) {}
};

// Registers the seven report forms with the report manager.
void RegisterFakturavorschlagReports();

}  // namespace kalmor
