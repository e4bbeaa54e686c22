#pragma once
// The plain list and detail reports of the master data, A4 portrait, laid
// out with the band components (BandComponents.h) on the bases of BuiltInFormBases.h:
// - lists over the entries of a container: addresses (REPADRESSENLIST),
//   services (REPLEISTUNGLIST), expenses (REPSPESENLIST), expense types
//   (REPSPESTYPLIST), activities (REPTAETIGKEITENLIST), projects
//   (REPPROJEKTLIST) and the cost overview per project
//   (REPPROJEKTUEBERSICHT);
// - fact sheets of one object: an address (REPADRESSENDETAIL), a project
//   (REPPROJEKTDETAIL, REPPROJEKTANZEIGE) and the cost overview of a
//   project's phases (REPPROJEKTPHASEN, REPPOMPROJEKTPHASEN: "Nr.:" and
//   "Modul:" for "Code:" and "Projektphase:").
// Each list selects, casts and orders the container's entries in its detail band
// (a service list of mixed entries prints the services only), prints its
// column captions below the title and at the top of every later page and
// its page number and date in the footer. The title label keeps the
// report's own title; the run's title is the caption.
//
// Class-guarded values: in the address list a contact shows its company's
// name, street, postcode, town and telephone and its person's first and
// last name; in the address detail each class shows its own fields (a
// company "MWSt-Nr.:", a person "AHV-Nr.:", a simple address "zu Handen:",
// a contact department and workplace) and the others print nothing there.
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TReportManager;

// The family's common ground: the company above its own title, no page
// header on the first page (the title band carries the captions there).
class TrepSimpleList : public TrepQorKernList {
    KERN_CLASS(TrepSimpleList, TrepQorKernList)
public:
    explicit TrepSimpleList(const std::string& title = "");
    void SetTitle(const std::string& text) override;
    // Reads the company of the settings ("Firma") for the header.
    void BeforeRun(TReport* report, bool& cancel) override;

private:
    TQRKernLabel& company_;
};

class TrepSimpleSingle : public TrepQorKernSingle {
    KERN_CLASS(TrepSimpleSingle, TrepQorKernSingle)
public:
    explicit TrepSimpleSingle(const std::string& title = "");
    void SetTitle(const std::string& text) override;
    // Reads the company of the settings ("Firma") for the header.
    void BeforeRun(TReport* report, bool& cancel) override;

private:
    TQRKernLabel& company_;
};

class TrepAdressenList : public TrepSimpleList {
    KERN_CLASS(TrepAdressenList, TrepSimpleList)
public:
    TrepAdressenList();
};

class TrepAdressenDetail : public TrepSimpleSingle {
    KERN_CLASS(TrepAdressenDetail, TrepSimpleSingle)
public:
    TrepAdressenDetail();
    // Shows the fields of the root's class.
    void BeforeRun(TReport* report, bool& cancel) override;

private:
    TQRKernLabel* ahvCaption_ = nullptr;
    TQRKernLabel* ahv_ = nullptr;
    TQRKernLabel* zuHandenCaption_ = nullptr;
    TQRKernLabel* zuHanden_ = nullptr;
    TQRKernLabel* abteilungCaption_ = nullptr;
    TQRKernLabel* abteilung_ = nullptr;
    TQRKernLabel* arbeitsplatzCaption_ = nullptr;
    TQRKernLabel* arbeitsplatz_ = nullptr;
    TQRKernLabel* kontaktBemerkung_ = nullptr;
    TQRKernLabel* mwstCaption_ = nullptr;
    TQRKernLabel* mwst_ = nullptr;
};

class TrepLeistungList : public TrepSimpleList {
    KERN_CLASS(TrepLeistungList, TrepSimpleList)
public:
    TrepLeistungList();
};

class TrepSpesenList : public TrepSimpleList {
    KERN_CLASS(TrepSpesenList, TrepSimpleList)
public:
    TrepSpesenList();
};

class TrepSpesTypList : public TrepSimpleList {
    KERN_CLASS(TrepSpesTypList, TrepSimpleList)
public:
    TrepSpesTypList();
};

class TrepTaetigkeitenList : public TrepSimpleList {
    KERN_CLASS(TrepTaetigkeitenList, TrepSimpleList)
public:
    TrepTaetigkeitenList();
};

class TrepProjektList : public TrepSimpleList {
    KERN_CLASS(TrepProjektList, TrepSimpleList)
public:
    TrepProjektList();
};

class TrepProjektuebersicht : public TrepSimpleList {
    KERN_CLASS(TrepProjektuebersicht, TrepSimpleList)
public:
    TrepProjektuebersicht();
};

class TrepProjektDetail : public TrepSimpleSingle {
    KERN_CLASS(TrepProjektDetail, TrepSimpleSingle)
public:
    TrepProjektDetail();
};

class TrepProjektanzeige : public TrepSimpleSingle {
    KERN_CLASS(TrepProjektanzeige, TrepSimpleSingle)
public:
    TrepProjektanzeige();
};

class TrepProjektphasen : public TrepSimpleSingle {
    KERN_CLASS(TrepProjektphasen, TrepSimpleSingle)
public:
    TrepProjektphasen();

protected:
    TrepProjektphasen(const std::string& title, const std::string& codeCaption, const std::string& phaseCaption);
};

class TrepPOMProjektphasen : public TrepProjektphasen {
    KERN_CLASS(TrepPOMProjektphasen, TrepProjektphasen)
public:
    TrepPOMProjektphasen();
};

// Registers the twelve reports under their class names.
void RegisterSimpleListReports(TReportManager& manager);

}  // namespace kalmor
