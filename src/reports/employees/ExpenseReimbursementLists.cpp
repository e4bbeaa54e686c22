/*
 * Prints the expenses to be paid back to employees, in three variants that share one layout
 * function. A run asks for the period and the selection, turns both into an SQL condition, fetches
 * the matching expenses into a list that the report object owns, and builds the layout around that
 * list. The layout stores no amounts: its renderers compute line amounts and group totals during
 * printing, going back to the list through a raw pointer. The list must therefore stay alive and
 * unchanged until the layout has been printed.
 */
#include "reports/employees/ExpenseReimbursementLists.h"

#include <algorithm>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReaderValues.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"

namespace kalmor {

namespace {

constexpr double kLine = 4.5;

// Fixes the height at kLine, so that callers give only position and width and the rows stay evenly
// spaced.
TReportLabel Text(const std::string& name, const std::string& caption, double x, double y, double width,
                  bool bold = false, double size = 9, TLabelAlign align = TLabelAlign::Left) {
    return blocks::Text(name, caption, blocks::Place(x, y, width, kLine, size, bold, align));
}

TReportLabel Line(double y, double width) { return blocks::Rule(0, y, width); }

// Gives null for a null element and for one that is no expense. EmployeeName, TypeText and the
// totals accept that null; RueckAmount dereferences its argument, so its callers test first.
TSpesen* ExpenseOf(TKernElement* element) { return dynamic_cast<TSpesen*>(element); }

// A line's amount rounded to 0.05; nothing for one its reader may not read,
// "#" for a total that would hold one, as the report sums print.
std::string Amount05(const TCheckedAmount& amount, bool total = false) {
    // The flag is tested before the value, so a withheld amount is not formatted as if it were a
    // real figure.
    if (amount.Withheld) return total ? "#" : "";
    // Rounding happens only here, at output. Two lines of 10.02 print as 10.00 each, while their
    // total of 20.04 prints as 20.05.
    return FormatFloat(blocks::kTwoDigitsFormat, RoundCurrency05(amount.Value));
}

// A date of 0 means an open bound, and so does an end at or after OpenEndDate(). One open side
// leaves its half blank, as in " - 31.03."; with both open the text is empty, without a lone dash.
std::string PeriodText(TDateTime from, TDateTime to) {
    const std::string start = from == 0 ? std::string() : DateToStr(from);
    const std::string end = to == 0 || to >= OpenEndDate() ? std::string() : DateToStr(to);
    if (start.empty() && end.empty()) return {};
    return start + " - " + end;
}

// The numbers are the positions in the choices offered by BuildLayout and must stay in step with
// them and with RueckListCondition. Selection 0 restricts nothing and so prints nothing.
std::string FilterText(int selection) {
    if (selection == 1) return Translate("noch nicht ausbezahlte Spesen");
    if (selection == 2) return Translate("nur freigebene und noch nicht ausbezahlte Spesen");
    return {};
}

// Serves as the printed name, the first sort key and the key by which the totals pick their
// expenses. A missing expense or employee gives an empty text, so such expenses sort and add up
// together under that text.
std::string EmployeeName(TSpesen* expense) {
    TProjektbearbeiter* employee = expense ? expense->GetBearbeiter() : nullptr;
    return employee ? employee->NameMember()->GetAsString() : std::string();
}

// The counterpart of EmployeeName for the expense type: printed, sorted by and compared in
// GroupTotal, with an empty text when there is no type.
std::string TypeText(TSpesen* expense) {
    TSpesentyp* type = expense ? expense->typObject() : nullptr;
    return type ? type->GetStringRepresentation(0) : std::string();
}

// The sum of the converted amounts of the expenses in the list that belong
// together with the expense (the same employee, and with byType the same
// type), rounded once.
TCheckedAmount GroupTotal(TKernObjectList* expenses, TSpesen* last, bool byType) {
    // The total is computed afresh from the whole list on each call, not accumulated while lines
    // print, so it does not depend on how often or in which order the engine calls the renderers.
    // The price is one pass over the list per printed total.
    TCheckedAmount total;
    if (!last) return total;
    const std::string employee = EmployeeName(last);
    for (int i = 0; i < expenses->Count(); ++i) {
        auto* expense = dynamic_cast<TSpesen*>(expenses->GetKernObject(i));
        if (!expense || EmployeeName(expense) != employee) continue;
        // The type narrows the employee's expenses and does not replace that test: the same type
        // under another employee stays out.
        if (byType && TypeText(expense) != TypeText(last)) continue;
        // Adds the converted but unrounded amount; Amount05 rounds the finished sum.
        total.Add(RueckAmount(expense));
    }
    return total;
}

// Sums the quantities of the employee's expenses, not the number of lines: lines with 2 and 3 give
// 5.
TCheckedAmount CountTotal(TKernObjectList* expenses, TSpesen* last) {
    TCheckedAmount total;
    if (!last) return total;
    const std::string employee = EmployeeName(last);
    for (int i = 0; i < expenses->Count(); ++i) {
        auto* expense = dynamic_cast<TSpesen*>(expenses->GetKernObject(i));
        if (expense && EmployeeName(expense) == employee) total.Add(ReadAmount(expense, "Anzahl"));
    }
    return total;
}

class TRueckListReport : public TBuiltInReport {
public:
    explicit TRueckListReport(TRueckListKind kind) : kind_(kind) {}
    ~TRueckListReport() override { Release(); }

    // Returns null when the prompt is cancelled or there is no root, and then there is no layout
    // to print.
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts& prompts) override {
        TDateTime from = 0, to = 0;
        int32_t selection = 0;
        const std::vector<std::string> choices{Translate("alle Spesen"), Translate("noch nicht ausbezahlte Spesen"),
                                               Translate("nur freigebene und noch nicht ausbezahlte Spesen")};
        // A cancelled prompt leaves before Release(), so the list of an earlier layout from this
        // object survives it.
        if (!prompts.AskPeriodSelection("Periode", Translate("Datumsintervall"), from, to, selection, choices))
            return nullptr;
        // From here on a layout built earlier by this object must no longer be printed, because
        // its renderers point into the list deleted here.
        Release();
        if (!root) return nullptr;
        expenses_ = TKernObjectList::CreateTypedList(root->GetKernSystem(), TSpesen::StaticClass());
        CollectRueckSpesen(root, RueckListCondition(from, to, selection), *expenses_);
        // The layout borrows the list and does not take it over; this object must outlive the
        // printing.
        return RueckListLayout(kind_, expenses_, from, to, selection);
    }

private:
    void Release() {
        delete expenses_;
        // Clearing the pointer makes a second call harmless, since the destructor calls this again
        // and deleting null does nothing.
        expenses_ = nullptr;
    }
    TRueckListKind kind_;
    // Owned here: created in BuildLayout and deleted in Release().
    TKernObjectList* expenses_ = nullptr;
};

}  // namespace

std::string RueckListCondition(TDateTime from, TDateTime to, int selection) {
    // Stays empty for selection 0 and for an unknown number, which then lists paid and unpaid
    // expenses alike.
    std::string filter;
    if (selection == 1) filter = "AND (AUSBEZAHLT <> 1)";
    else if (selection == 2) filter = "AND (AUSBEZAHLT <> 1) AND (FREIGABE = 1)";
    // The parentheses keep the period together as one operand, whatever operators BetweenDates
    // puts into it. The filter brings its own leading AND, so an empty one still leaves a valid
    // condition.
    return Format("(%s) AND (RUCKERSTATTEN = 1) %s", {SqlHelper().BetweenDates("datum", from, to), filter});
}

// Appends to the list without clearing it. A root that is neither an employee nor a container adds
// nothing and raises no error.
void CollectRueckSpesen(TKernObject* root, const std::string& condition, TKernObjectList& into) {
    std::vector<TProjektbearbeiter*> employees;
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(root)) {
        employees.push_back(employee);
    } else if (auto* container = dynamic_cast<TContainer*>(root)) {
        // Looks only at the direct entries; an entry that is no employee, such as a nested
        // container, is skipped and not descended into.
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->Count(); ++i)
            if (auto* e = dynamic_cast<TProjektbearbeiter*>(entries->GetKernObject(i))) employees.push_back(e);
    }
    for (TProjektbearbeiter* employee : employees)
        for (TKernMultiLink* link : {employee->OffeneSpesenMember(), employee->VerrechneteSpesenMember()}) {
            // A fresh list per link receives the fetch, so the duplicate test below can decide on
            // each expense before it reaches the result. The expenses are used after this list is
            // gone and must not depend on it.
            std::unique_ptr<TKernObjectList> found(
                TKernObjectList::CreateTypedList(employee->GetKernSystem(), TSpesen::StaticClass()));
            link->FetchBySQLCondition(found.get(), condition, "");
            for (int i = 0; i < found->Count(); ++i) {
                TKernObject* expense = found->GetKernObject(i);
                // Needed because a container may hold the same employee twice, which would
                // otherwise double the lines and the totals.
                if (expense && into.IndexOf(expense) < 0) into.AddKernObject(expense);
            }
        }
}

// Needs an expense that is not null. The net amount and the VAT are added before the conversion,
// so both use the same rate.
TCheckedAmount RueckAmount(TSpesen* expense) {
    const TCheckedAmount amount = ReadAmount(expense, "WertInt") + ReadAmount(expense, "MWSTBetragEK");
    auto* currency = dynamic_cast<TWaehrung*>(expense->WaehrungMember()->GetKernObject());
    TWaehrung* lead = TWaehrung::GetLeitwaehrung();
    // Without a currency or a lead currency there is nothing to convert with, and the amount comes
    // back as it was entered. A withheld amount returns here too, so its flag is kept and no rate
    // is looked up.
    if (amount.Withheld || !currency || !lead || currency == lead) return amount;
    // Takes the rate of the expense's own date, so lines of one list may use different rates for
    // the same currency.
    return currency->ConvertTo(lead, expense->DatumMember()->GetAsDateTime(), amount.Value);
}

// Expects a list that holds only expenses and that outlives the returned layout.
std::unique_ptr<TReportLayout> RueckListLayout(TRueckListKind kind, TKernObjectList* expenses, TDateTime from,
                                               TDateTime to, int selection) {
    const bool byType = kind == TRueckListKind::NachTyp;
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = byType ? "REPBEARBRUECKLISTNACHTYP"
                          : kind == TRueckListKind::Visum ? "REPBEARBRUECKLISTVISUM" : "REPBEARBRUECKLIST";
    // The printable width; the last column and the rules stretch to it, while the other columns
    // stand at fixed positions.
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    TWaehrung* leadCurrency = TWaehrung::GetLeitwaehrung();
    const std::string lead = leadCurrency ? leadCurrency->GetStringRepresentation(0) : std::string();
    // The columns: date, project, code (or the project's description), text,
    // count, amount, charged.
    constexpr double dateX = 0, projectX = 20, codeX = 42, textX = 70, countX = 112, amountX = 132, chargedX = 164;

    layout->Title = MakeBand("Titel", TBandKind::Title, 16);
    blocks::AddCompany(*layout->Title, width);
    TReportLabel title = Text("Titel",
                              byType ? "Rückzuerstattende Spesen nach Bearbeiter und Typ"
                                     : "Rückzuerstattende Spesen nach Bearbeiter",
                              0, 6, width, true, 13, TLabelAlign::Center);
    title.Style.Height = 7;
    layout->Title->Add(title);

    TReportBand& lines = layout->AddDetail("Zeile", "");
    // The detail band runs over the collected list itself, whichever element the engine passes in.
    lines.Root = [expenses](TKernElement*) -> TKernElement* { return expenses; };
    lines.Height = kLine + 0.5;
    // The order must follow the groups added below, employee first and then type, so that the
    // lines of a group stand next to each other. The casts are unchecked and rely on the list
    // being typed for TSpesen.
    lines.Before = [byType](TKernObject* a, TKernObject* b) {
        auto* x = static_cast<TSpesen*>(a);
        auto* y = static_cast<TSpesen*>(b);
        if (const int c = CompareTextLocale(EmployeeName(x), EmployeeName(y))) return c < 0;
        if (byType)
            if (const int c = CompareTextLocale(TypeText(x), TypeText(y))) return c < 0;
        // Equal dates give false in both directions, as a strict ordering requires.
        return x->DatumMember()->GetAsDateTime() < y->DatumMember()->GetAsDateTime();
    };
    // Makes a column cell without a caption, filled from the expression. The widths passed in
    // leave a gap of 2 before the next column: the date column gets 20 - 0 - 2 = 18.
    auto value = [](const std::string& name, const std::string& expression, double x, double w,
                    TLabelAlign align = TLabelAlign::Left, const std::string& format = "") {
        TReportLabel l = Text(name, "", x, 0, w, false, 9, align);
        l.Expression = expression;
        l.DisplayFormat = format;
        return l;
    };
    lines.Add(value("Datum", "datum", dateX, projectX - dateX - 2));
    lines.Add(value("Projekt", "projekt.code", projectX, codeX - projectX - 2));
    if (byType) lines.Add(value("Beschrieb", "projekt.beschrieb", codeX, textX - codeX - 2));
    else lines.Add(value("Code", "typ.code", codeX, textX - codeX - 2));
    lines.Add(value("Text", "text", textX, countX - textX - 2));
    lines.Add(value("Anzahl", "anzahl", countX, amountX - countX - 2, TLabelAlign::Right, blocks::kTwoDigitsFormat));
    TReportLabel amount = value("Betrag", "wertInt + mwstBetragEK", amountX, chargedX - amountX - 2, TLabelAlign::Right);
    // Replaces the plain value of the expression, which is neither converted nor rounded.
    amount.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TSpesen* expense = ExpenseOf(element);
        return expense ? Amount05(RueckAmount(expense)) : std::string();
    };
    lines.Add(amount);
    TReportLabel charged = value("Verrechnet", "verrechnet", chargedX, width - chargedX);
    charged.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TSpesen* expense = ExpenseOf(element);
        return expense && expense->VerrechnetMember()->GetAsBoolean() ? std::string("x") : std::string();
    };
    lines.Add(charged);

    // Per employee: a page each.
    TReportGroup& employee = lines.Groups.emplace_back();
    employee.Name = "bndGroupHeader";
    employee.Expression = "bearbeiter";
    employee.NewPage = true;
    employee.Header = MakeBand("bndGroupHeader", TBandKind::GroupHeader, 25);
    employee.Header->KeepTogether = true;
    TReportBand& head = *employee.Header;
    head.Add(Text("BearbeiterCaption", "Bearbeiter:", 0, 1, 22, true));
    TReportLabel name = Text("Bearbeiter", "", 22, 1, 90, true);
    name.Expression = "bearbeiter";
    name.Renderer = [](TKernElement* element, int32_t, const std::string&) { return EmployeeName(ExpenseOf(element)); };
    head.Add(name);
    head.Add(Text("ZeitraumCaption", "Zeitraum:", 0, 6, 22));
    head.Add(Text("Zeitraum", PeriodText(from, to), 22, 6, 60));
    head.Add(Text("Filter", FilterText(selection), 85, 6, width - 85));
    const double captionY = 15;
    head.Add(Text("DatumCaption", "Datum:", dateX, captionY, projectX - dateX - 2, true));
    head.Add(Text("ProjektCaption", "Projekt:", projectX, captionY, codeX - projectX - 2, true));
    head.Add(Text(byType ? "BeschriebCaption" : "CodeCaption", byType ? "Beschrieb:" : "Code:", codeX, captionY,
                  textX - codeX - 2, true));
    head.Add(Text("TextCaption", "Text:", textX, captionY, countX - textX - 2, true));
    // Starts 8 left of its column to fit the longer caption but keeps the right edge of the
    // figures: 104 + 26 = 130, the same as 112 + 18. The amount caption below does likewise, with
    // 126 + 36 = 132 + 30 = 162.
    head.Add(Text("AnzahlCaption", "Anzahl/Betrag:", countX - 8, captionY, amountX - countX + 6, true, 9,
                  TLabelAlign::Right));
    head.Add(Text("BetragCaption", "Total inkl. MWSt:", amountX - 6, captionY, chargedX - amountX + 4, true, 9,
                  TLabelAlign::Right));
    head.Add(Text("VerrechnetCaption", "Verrechnet:", chargedX, captionY, width - chargedX, true, 8));
    head.Add(Line(captionY + kLine + 0.5, width));
    const bool visum = kind == TRueckListKind::Visum;
    // The signature block reaches down to its rule at 27.5, hence the higher footer.
    employee.Footer = MakeBand("bndGroupFooter", TBandKind::GroupFooter, visum ? 30 : 10);
    TReportBand& foot = *employee.Footer;
    foot.Add(Line(0.5, width));
    TReportLabel totalCaption = Text("TotalCaption", "", 0, 1.5, countX - 2, true);
    totalCaption.Expression = "bearbeiter";
    totalCaption.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        return Translate("Total des Bearbeiters") + " " + EmployeeName(ExpenseOf(element));
    };
    foot.Add(totalCaption);
    if (!byType) {
        TReportLabel count = Text("AnzahlTotal", "", countX, 1.5, amountX - countX - 2, true, 9, TLabelAlign::Right);
        count.Expression = "anzahl";
        // The element is an expense of the group being closed; it only tells which employee to add
        // up. The list pointer is captured by value because this runs after the function has
        // returned.
        count.Renderer = [expenses](TKernElement* element, int32_t, const std::string&) {
            return Amount05(CountTotal(expenses, ExpenseOf(element)), true);
        };
        foot.Add(count);
    }
    TReportLabel total = Text("BetragTotal", "", amountX, 1.5, chargedX - amountX - 2, true, 9, TLabelAlign::Right);
    total.Expression = "wertInt";
    total.Renderer = [expenses](TKernElement* element, int32_t, const std::string&) {
        return Amount05(GroupTotal(expenses, ExpenseOf(element), false), true);
    };
    foot.Add(total);
    foot.Add(Text("Waehrung", lead, chargedX, 1.5, width - chargedX, true));
    if (visum) {
        foot.Add(Text("OrtDatumCaption", "Ort, Datum:", 0, 14, 25));
        // The rule lies at the foot of its caption: 14 + 4.5 = 18.5, and 23 + 4.5 = 27.5 for the
        // signature.
        foot.Add(blocks::Rule(25, 18.5, 45));
        foot.Add(Text("DenCaption", ", den", 72, 14, 12));
        foot.Add(blocks::Rule(84, 18.5, 30));
        foot.Add(Text("UnterschriftCaption", "Unterschrift des Mitarbeiters:", 0, 23, 50));
        foot.Add(blocks::Rule(52, 27.5, 60));
    }
    if (byType) {
        // Added after the employee group, so it nests inside it. The reference to the employee
        // group is not used from here on, as emplace_back may move existing elements.
        TReportGroup& type = lines.Groups.emplace_back();
        type.Name = "bndDetailBandHeader";
        type.Expression = "typ";
        type.Header = MakeBand("bndDetailBandHeader", TBandKind::GroupHeader, 7);
        type.Header->KeepTogether = true;
        TReportLabel typeHead = Text("Spesentyp", "", 0, 1.5, width, true);
        typeHead.Expression = "typ";
        typeHead.Renderer = [](TKernElement* element, int32_t, const std::string&) {
            return Translate("Spesentyp :") + " " + TypeText(ExpenseOf(element));
        };
        type.Header->Add(typeHead);
        type.Footer = MakeBand("bndDetailBandFooter", TBandKind::GroupFooter, 7);
        TReportLabel typeCaption = Text("TypTotalCaption", "", textX, 1, amountX - textX - 2);
        typeCaption.Expression = "typ";
        typeCaption.Renderer = [](TKernElement* element, int32_t, const std::string&) {
            return Translate("Total ") + TypeText(ExpenseOf(element));
        };
        type.Footer->Add(typeCaption);
        TReportLabel typeTotal = Text("TypTotal", "", amountX, 1, chargedX - amountX - 2, false, 9, TLabelAlign::Right);
        typeTotal.Expression = "wertInt";
        // With byType set, the sum covers this type within this employee, so the type totals are
        // parts of the employee's total.
        typeTotal.Renderer = [expenses](TKernElement* element, int32_t, const std::string&) {
            return Amount05(GroupTotal(expenses, ExpenseOf(element), true), true);
        };
        type.Footer->Add(typeTotal);
        type.Footer->Add(Text("TypWaehrung", lead, chargedX, 1, width - chargedX));
    }

    blocks::TFooterLook pageFoot;
    pageFoot.PageWidth = 34;
    pageFoot.PageCaption = "";
    layout->PageFooter = blocks::PageFooter(width, pageFoot);
    return layout;
}

void RegisterRueckListReports() {
    const struct {
        const char* name;
        TRueckListKind kind;
    } reports[] = {{"REPBEARBRUECKLIST", TRueckListKind::Plain},
                   {"REPBEARBRUECKLISTVISUM", TRueckListKind::Visum},
                   {"REPBEARBRUECKLISTNACHTYP", TRueckListKind::NachTyp}};
    for (const auto& r : reports) {
        // The factory runs long after this loop, so it captures a copy of the kind and not the
        // loop's entry.
        const TRueckListKind kind = r.kind;
        // Lets the function be called again without registering a name twice.
        if (!IsReportRegistered(r.name))
            RegisterReport(r.name, [kind] { return std::make_unique<TRueckListReport>(kind); });
    }
}

namespace {
// Initialising this constant hands over the registration function; the value itself is not needed.
const bool registered = AddReportRegistration(&RegisterRueckListReports);
}  // namespace

}  // namespace kalmor
