#pragma once
// The bound controls the money forms (advances, currencies, expenses and
// outlays, creditor invoices, payments) place on their pages, and the
// rules they share without a widget: a typed amount, the account chooser.
// Main thread only.
#include <QString>

#include <functional>
#include <string>

#include "binding/KernStringPack.h"
#include "binding/KernHandles.h"
#include "base/Variant.h"

class QFormLayout;
class QWidget;

namespace kalmor {
class TQorStringRenderer;
}

namespace kalmor {

class TfrmQorKernSingle;
class TKernCheckBox;
class TKernObject;
class TKernCombo;
class TKernEdit;
class TKernLabel;
class TKernMemo;

namespace moneyforms {

QString Tr(const char* text);

// A control bound to the expression on the handle.
template <class C>
C* Bound(C* control, const std::string& expression, TKernElementHandle* handle) {
    control->KernProperties().SetExpression(expression);
    control->Binding().SetKernHandle(handle);
    return control;
}

TKernEdit* Edit(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle);
// An edit or label of an amount, right-aligned, through the shared renderer
// of that name ("TwoDigitCurrencyRenderer", "CascCurrencyRenderer").
TKernEdit* AmountEdit(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                      TKernRenderer* renderer);
TKernLabel* Label(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                  TKernRenderer* renderer = nullptr, bool amount = false);
TKernMemo* Memo(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                int height);
// A check box applied on each change.
TKernCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const std::string& expression,
                        TKernElementHandle* handle);
// A lookup combo of the link: shows the expression shown on the linked
// object, offers lookup on lookupHandle's
// value with the drop-down columns.
TKernCombo* LinkCombo(QWidget* parent, const char* name, const std::string& link, const std::string& shown,
                      TKernElementHandle* handle, TKernElementHandle* lookupHandle, const std::string& lookup,
                      std::initializer_list<const char*> columns);

// A single control's renderer that shows, writes, colours and checks as
// the main data module's shared renderer of that name does
// ("TwoDigitCurrencyRenderer", "CascCurrencyRenderer", "CascStringRenderer");
// without the module it shows as the default renderer. With shownAs the
// control, bound to a member, shows that expression instead (and follows
// it too) but may modify, writes and colours as the renderer does for the
// member: the external gross amount "wertExt + mWSTBetrag" on the member
// "wertext", typed text written into xWertExt.
class TSharedControlRenderer : public TKernAsStringRenderer {
public:
    explicit TSharedControlRenderer(std::string name, std::string shownAs = {});

private:
    TQorStringRenderer* Shared() const;
    const std::string& Shown(const std::string& expression) const {
        return shownAs_.empty() ? expression : shownAs_;
    }
    std::string name_;
    std::string shownAs_;
};

// A typed amount: the locale's thousands separators ignored, surrounding
// blanks dropped; raises "'%s' is not a valid floating point value" for text
// that is no number.
Currency TypedAmount(const std::string& text);

// The account the accounting extension chooses, starting from current
// (the debtor extension, else the creditor one; without any: the
// missing-extension error naming "Buchhaltungs-Schnittstelle").
std::string ChooseAccount(const std::string& current);
// The cost centre the debtor extension chooses (without one: the
// missing-extension error naming "Debitoren-Schnittstelle").
std::string ChooseCostCentre(const std::string& current);

// The renderer of "Verrechnungsart:" of an outlay or a creditor invoice:
// the translated "weiterleiten" when its member "weiterleiten" is true, else
// the translated "verrechnen"; empty for anything else.
void ShowWeiterleiten(TKernAsStringRenderer& renderer);

// The address search "Auswahl Adressen" over "Adresseintrag" with the
// (translated) title and the extra condition; the chosen object, none on
// cancel. A test may answer.
using TSearchAddress =
    std::function<TKernObject*(QWidget* owner, const std::string& title, const std::string& where)>;
TSearchAddress& SearchAddress();
// The address entry chosen in that search, none on cancel or for anything
// else. A supplier's search offers only addresses with a creditor code
// while the setting "FilterLieferantOnKrediCode" is set.
TKernObject* ChooseAddress(QWidget* owner, const char* title, bool supplier);

// The form's title names the class by the form's caption ("Währung: EUR",
// "Auslage: ...") where the single form would print the bare model name
// ("Waehrung", "OffeneAuslage"); a class name given by the class settings
// and the title of an unreadable object stay as they are.
void TitleByCaption(TfrmQorKernSingle& form);

// Whether the logged-in user may write the member of the business object
// (false for anything else).
bool MayWrite(TKernObject* object, const std::string& member);

}  // namespace moneyforms
}  // namespace kalmor
