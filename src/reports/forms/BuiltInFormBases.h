#pragma once
// The bases of the built-in report forms laid out with the band components
// (BandComponents.h):
// - TrepQorKern: the report component theReport (A4 portrait, millimetres,
//   the page header on the first page too), the translator of its texts
//   (the report dictionaries), the message "Ungenügende Berechtigung zum
//   Ansehen dieses Berichts." that derived reports show before they cancel,
//   and the preview window, made on the first preview and freed with the
//   form. BeforeRun calls theReport's OnCreateReport (derived reports ask
//   for periods and fill their handles there and may cancel); Print and the
//   preview generate the pages; the root is the root of GetFormKernHandle,
//   which the base does not have ("repQorKern.GetFormKernHandle nicht
//   implementiert").
// - TrepQorKernList: hdlRootList, a list handle "eintraege" on the root (a
//   container); the title band (the title centred, a line), the page header
//   band, the detail band bound to hdlRootList (once per entry) and the page
//   footer band ("Seite", the page number, the date).
// - TrepQorKernSingle: hdlRoot holding the root; the title band, the detail
//   band (derived reports bind it to hdlRoot with "self") and the page
//   footer band (the date).
#include <memory>
#include <string>

#include "binding/xonKernHandles.h"
#include "foundation/AbstractGui.h"
#include "reports/service/ReportManager.h"
#include "reports/forms/BandComponents.h"

namespace kalmor {

// A message of a form, shown through the GUI helper (an error unless told
// otherwise): its text is kept for whoever asks afterwards. (Not the
// desktop's message dialog, TxonMessageDlg of gui/dialogs, which the
// desktop links beside the reports.)
struct TFormMessage {
    std::string Message;
    TMsgIcon Icon = TMsgIcon::Error;
    void Show(const std::string& text);
};

class TKernRootedHandle;

class TrepQorKern : public TrepXonKern {
    KERN_CLASS(TrepQorKern, TrepXonKern)
public:
    TrepQorKern();
    ~TrepQorKern() override;

    TxonKernQuickRep theReport;
    // The text of dlgKeineBerechtigung.
    static constexpr const char* kKeineBerechtigung = "Ungenügende Berechtigung zum Ansehen dieses Berichts.";

    TxonKernQuickRep* GetQuickRep() override { return &theReport; }
    void SetRootObject(TKernObject* object) override;
    TKernObject* GetRootObject() override;
    // Switches the report dictionaries and translates the captions through
    // them from then on.
    void SetLanguage(const std::string& code) override;
    void BeforeRun(TReport* report, bool& cancel) override;
    void Print() override;
    void Preview(TOwnerWindow ownerWindow) override;
    void SetTitle(const std::string& text) override;
    std::shared_ptr<TReportRun> Generate() override;

    virtual TKernRootedHandle* GetFormKernHandle();
    // Shows dlgKeineBerechtigung (through the GUI helper; logged without a
    // window).
    void ShowKeineBerechtigung();
};

class TrepQorKernList : public TrepQorKern {
    KERN_CLASS(TrepQorKernList, TrepQorKern)
public:
    TrepQorKernList();
    ~TrepQorKernList() override;
    TxonListHandle hdlRootList;
    TQRKernSimpleBand& titleBand;
    TQRKernSimpleBand& pageHeaderBand;
    TQRKernBand& detailBand;
    TQRKernSimpleBand& pageFooterBand;
    TQRKernLabel& lblTitle;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlRootList; }
    void SetTitle(const std::string& text) override;
};

class TrepQorKernSingle : public TrepQorKern {
    KERN_CLASS(TrepQorKernSingle, TrepQorKern)
public:
    TrepQorKernSingle();
    ~TrepQorKernSingle() override;
    TxonExpressionHandle hdlRoot;
    TQRKernSimpleBand& bndHeader;
    TQRKernBand& bndDetail;
    TQRKernSimpleBand& bndPageFooter;
    TQRKernLabel& lblTitle;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlRoot; }
    void SetTitle(const std::string& text) override;
};

}  // namespace kalmor
