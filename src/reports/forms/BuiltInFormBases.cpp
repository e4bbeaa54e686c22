/*
 * Gives the band-laid report forms a common frame and a path from a root object to finished pages.
 * The root goes to the handle that the derived form supplies, and the title is kept both for the
 * run and for the layout. Generate applies the print offsets and has theReport build the pages;
 * Print and Preview both start from such a run. The list and single forms create their bands
 * inside theReport while they are constructed, using small helpers that place the title, date and
 * page number.
 */
#include "reports/forms/BuiltInFormBases.h"

#include "app/dbmMultilizerU.h"
#include "base/Exception.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "kern/KernObject.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"

namespace kalmor {

// The text is stored before the box opens, so Message already holds it while the user is still
// reading.
void TFormMessage::Show(const std::string& text) {
    Message = text;
    GetGuiHelper()->MsgBox(text, GetTranslatedAppTitle(), TMsgStyle{TMsgButtons::Ok, Icon, 0});
}

// ------------------------------------------------------------- TrepQorKern

TrepQorKern::TrepQorKern() {
    theReport.Page = TPageSetup();
    theReport.FirstPageHeader = true;
}

TrepQorKern::~TrepQorKern() = default;

// A form that does not override this cannot take or return a root, because SetRootObject and
// GetRootObject both go through it and would throw.
TKernRootedHandle* TrepQorKern::GetFormKernHandle() {
    throw Exception("repQorKern.GetFormKernHandle nicht implementiert");
}

void TrepQorKern::SetRootObject(TKernObject* object) { GetFormKernHandle()->SetRoot(object); }

// The cast gives null for an empty root and also for a root element that is not a TKernObject.
TKernObject* TrepQorKern::GetRootObject() { return dynamic_cast<TKernObject*>(GetFormKernHandle()->GetRoot()); }

void TrepQorKern::SetLanguage(const std::string& code) {
    SwitchReportLanguage(code);
    // The multilizer is looked up on each call instead of being captured, so the function holds no
    // pointer that could go stale. Without a multilizer the caption stays as it is.
    theReport.TranslateCaption = [](const std::string& text) {
        TdbmMultilizer* multilizer = dbmMultilizer();
        return multilizer ? multilizer->TranslateReport(text) : text;
    };
}

// The handler receives this form, not the report argument, and cancels by setting the reference.
// Without a handler the flag keeps the caller's value.
void TrepQorKern::BeforeRun(TReport*, bool& cancel) {
    if (theReport.OnCreateReport) theReport.OnCreateReport(this, cancel);
}

// Generate writes caption_ to the run. Overrides that also fill a title label must still call this
// one.
void TrepQorKern::SetTitle(const std::string& text) {
    caption_ = text;
    theReport.ReportTitle = text;
}

std::shared_ptr<TReportRun> TrepQorKern::Generate() {
    ApplyPrintOffsets(theReport.Page);
    std::shared_ptr<TReportRun> run = theReport.Generate(DateToStr(Today()));
    run->Title = caption_;
    return run;
}

// The run is a temporary that lives until PrintRun returns, whereas Preview hands over the shared
// pointer itself.
void TrepQorKern::Print() { PrintRun(*Generate()); }

void TrepQorKern::Preview(TOwnerWindow ownerWindow) { PreviewRun(Generate(), ownerWindow); }

void TrepQorKern::ShowKeineBerechtigung() {
    GetGuiHelper()->MsgBox(Translate(kKeineBerechtigung), GetTranslatedAppTitle(),
                           TMsgStyle{TMsgButtons::Ok, TMsgIcon::Information, 0});
}

// ---------------------------------------------------------------- layouts

namespace {

// The centred title with a line below it.
TQRKernLabel& TitleLabel(TQRKernSimpleBand& band) {
    // The text takes the top 8 of the 14 high band and the rule sits at 11, which leaves 3 free
    // below it.
    band.Height = 14;
    TQRKernLabel& title = band.AddLabel<TQRKernLabel>("lblTitle");
    title.Style = blocks::Place(0, 0, 180, 8, 14, true, TLabelAlign::Center);
    band.AddLabel<TQRShape>("shpTitle").Style = blocks::RulePlace(0, 11, 180);
    return title;
}

TQRSysData& SysData(TQRKernSimpleBand& band, const std::string& name, TSystemData data, double x, double width,
                    TLabelAlign align) {
    TQRSysData& label = band.AddLabel<TQRSysData>(name);
    label.Data = data;
    label.Style = blocks::Place(x, 0, width, 4.5, 8, false, align);
    return label;
}

// "Seite" and the page number at the right of a page footer.
void AddPageNumber(TQRKernSimpleBand& footer) {
    // The word ends at 150 + 12 = 162 and the number starts at 163, so the two read as a pair,
    // ending at 180 like the title. FitToWidth finds both labels by name.
    TQRKernLabel& seite = footer.AddLabel<TQRKernLabel>("lblSeite");
    seite.Caption = "Seite";
    seite.Style = blocks::Place(150, 0, 12, 4.5, 8, false, TLabelAlign::Right);
    SysData(footer, "sysPage", TSystemData::PageNumber, 163, 17, TLabelAlign::Left);
}

}  // namespace

// Members are initialised in the order of their declaration, so titleBand must stay declared
// before lblTitle, which is created inside it.
TrepQorKernList::TrepQorKernList()
    : titleBand(theReport.NewSimpleBand(TBandKind::Title, "titleBand")),
      pageHeaderBand(theReport.NewSimpleBand(TBandKind::PageHeader, "pageHeaderBand")),
      detailBand(theReport.NewKernBand("detailBand")),
      pageFooterBand(theReport.NewSimpleBand(TBandKind::PageFooter, "pageFooterBand")),
      lblTitle(TitleLabel(titleBand)) {
    hdlRootList.SetName("hdlRootList");
    hdlRootList.SetExpression("eintraege");
    detailBand.SetKernHandle(&hdlRootList);
    pageFooterBand.Height = 6;
    AddPageNumber(pageFooterBand);
    SysData(pageFooterBand, "sysDate", TSystemData::Date, 0, 40, TLabelAlign::Left);
}

TrepQorKernList::~TrepQorKernList() = default;

void TrepQorKernList::SetTitle(const std::string& text) {
    TrepQorKern::SetTitle(text);
    lblTitle.Caption = text;
}

TrepQorKernSingle::TrepQorKernSingle()
    : bndHeader(theReport.NewSimpleBand(TBandKind::Title, "bndHeader")),
      bndDetail(theReport.NewKernBand("bndDetail")),
      bndPageFooter(theReport.NewSimpleBand(TBandKind::PageFooter, "bndPageFooter")),
      lblTitle(TitleLabel(bndHeader)) {
    // The expression "self" makes the handle's value the root itself. The detail band gets no
    // handle here, unlike in the list form.
    hdlRoot.SetName("hdlRoot");
    hdlRoot.SetExpression("self");
    bndPageFooter.Height = 6;
    SysData(bndPageFooter, "sysDate", TSystemData::Date, 0, 40, TLabelAlign::Left);
    AddPageNumber(bndPageFooter);
}

TrepQorKernSingle::~TrepQorKernSingle() = default;

void TrepQorKernSingle::SetTitle(const std::string& text) {
    TrepQorKern::SetTitle(text);
    lblTitle.Caption = text;
}

}  // namespace kalmor
