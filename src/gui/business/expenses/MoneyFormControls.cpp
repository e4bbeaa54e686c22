/*
 * Creates the bound edits, labels, memos, check boxes and combos of the money forms and holds the
 * renderers and small rules these forms share. A control gets its name, expression and handle
 * here, and the handle then supplies the object whose value it shows. The shared renderer class
 * passes its callbacks on to a renderer of the main data module, looked up by name, and falls back
 * to default behaviour when none is found. The address search and the form title are callbacks
 * too, so they are worked out at the time of use and not when the form is built.
 */
#include "gui/business/expenses/MoneyFormControls.h"

#include "app/Debitoren.h"
#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "business/users/RightKinds.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/forms/frmQorKernSingle.h"
#include "kern/KernRTInfo.h"
#include "gui/platform/QtText.h"

namespace kalmor::moneyforms {

QString Tr(const char* text) { return ToQString(Translate(text)); }

TKernEdit* Edit(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle) {
    auto* edit = Bound(new TKernEdit(parent, name), expression, handle);
    edit->setObjectName(name);
    return edit;
}

TKernEdit* AmountEdit(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                      TKernRenderer* renderer) {
    TKernEdit* edit = Edit(parent, name, expression, handle);
    // Set without a null check, unlike in Label: a caller that passes null clears the renderer and
    // still gets a right-aligned edit.
    edit->KernProperties().SetRenderer(renderer);
    edit->SetAlignment(TKernAlignment::Right);
    return edit;
}

TKernLabel* Label(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                  TKernRenderer* renderer, bool amount) {
    auto* label = Bound(new TKernLabel(parent, name), expression, handle);
    label->setObjectName(name);
    if (renderer) label->KernProperties().SetRenderer(renderer);
    if (amount) label->Alignment = TKernAlignment::Right;
    return label;
}

TKernMemo* Memo(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                int height) {
    auto* memo = Bound(new TKernMemo(parent, name), expression, handle);
    memo->setObjectName(name);
    memo->setFixedHeight(height);
    return memo;
}

TKernCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const std::string& expression,
                        TKernElementHandle* handle) {
    auto* box = Bound(new TKernCheckBox(parent, name), expression, handle);
    box->setObjectName(name);
    box->setText(Tr(caption));
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    return box;
}

TKernCombo* LinkCombo(QWidget* parent, const char* name, const std::string& link, const std::string& shown,
                      TKernElementHandle* handle, TKernElementHandle* lookupHandle, const std::string& lookup,
                      std::initializer_list<const char*> columns) {
    // The control's own name carries the prefix "frm.", while the Qt object name below is the
    // plain one, by which findChild finds the combo.
    auto* combo = new TKernCombo(parent, std::string("frm.") + name);
    combo->setObjectName(name);
    TxonKernCombo& rules = combo->Combo();
    // The shown expression and the columns are set up first and the handle comes last, so the
    // combo meets its object with lookup and link already in place.
    rules.KernProperties().SetExpression(shown);
    for (const char* column : columns) rules.Columns().Add()->KernProperties().SetExpression(column);
    rules.Loaded();
    rules.SetLookupHandle(lookupHandle);
    rules.SetLookupExpression(lookup);
    rules.SetLinkExpression(link);
    rules.SetKernHandle(handle);
    return combo;
}

TSharedControlRenderer::TSharedControlRenderer(std::string name, std::string shownAs)
    : name_(std::move(name)), shownAs_(std::move(shownAs)) {
    // The callbacks look the shared renderer up on each call and do not store it, so a control
    // built before the data module exists, or outliving it, still works. They capture this, so the
    // renderer must stay at its address while they are set.
    OnGetAsString = [this](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        TQorStringRenderer* shared = Shared();
        return shared ? shared->GetAsString(element, representation, Shown(expression), nullptr)
                      : xonRendererGetAsString(element, representation, Shown(expression), nullptr);
    };
    OnSubscribe = [this](TKernElement* element, int32_t representation, const std::string& expression,
                         TKernSubscriber* subscriber) {
        TQorStringRenderer* shared = Shared();
        // Both expressions are followed: the bound one decides what is written, the shown one what
        // is displayed. With "wertext" bound and "wertExt + mWSTBetrag" shown, a change of the tax
        // amount alone also refreshes the control. An empty shownAs_ is skipped.
        for (const std::string* shown : std::initializer_list<const std::string*>{&expression, &shownAs_}) {
            if (shown->empty()) continue;
            if (shared)
                shared->Subscribe(element, representation, *shown, subscriber);
            else
                xonRendererSubscribe(element, representation, *shown, subscriber);
        }
    };
    OnMayModify = [this](TKernElement* element, int32_t representation, const std::string& expression,
                         TKernSubscriber* subscriber) {
        TQorStringRenderer* shared = Shared();
        // The bound expression is passed here and not the shown one, because a sum such as
        // "wertExt + mWSTBetrag" is no member that could be modified.
        return shared && shared->OnMayModify ? shared->OnMayModify(element, representation, expression, subscriber)
                                             : xonRendererMayModify(element, representation, expression,
                                                                    subscriber);
    };
    OnSetAsString = [this](TKernDirectElement* element, const std::string& text, int32_t representation,
                           const std::string& expression) {
        if (TQorStringRenderer* shared = Shared())
            shared->SetAsString(element, text, representation, expression);
        else
            xonStringRendererSetAsString(element, text, representation, expression);
    };
    // Typed characters and texts are checked as the shared renderer checks
    // them (also for a shown expression that names no member).
    OnValidateCharacter = [this](TKernDirectElement* element, const std::string& value, int32_t representation,
                                 const std::string& expression) {
        TQorStringRenderer* shared = Shared();
        // The text is UTF-8, so it is converted to code points before the first one is taken: "ä"
        // is two bytes but one character. An empty text goes to the default check as character 0.
        const QList<uint> characters = QString::fromStdString(value).toUcs4();
        if (!shared || characters.isEmpty())
            return DefaultValidateCharacter(element, characters.isEmpty() ? 0 : characters.front(), representation,
                                            expression);
        return shared->ValidateCharacter(characters.front(), representation);
    };
    OnValidateString = [this](TKernDirectElement* element, const std::string& value, int32_t representation,
                              const std::string& expression) {
        TQorStringRenderer* shared = Shared();
        return shared ? shared->ValidateString(value, representation)
                      : DefaultValidateString(element, value, representation, expression);
    };
    OnSetFont = [this](TKernDirectElement* element, TFontSpec& font, int32_t representation,
                       const std::string& expression) {
        // Without a colour from the shared renderer the font keeps the one it came with.
        if (TQorStringRenderer* shared = Shared())
            if (std::optional<TColor> color = shared->GetFontColor(element, representation, expression))
                font.Color = *color;
    };
}

// Null both without a data module and for an unknown name; the callbacks treat the two alike.
TQorStringRenderer* TSharedControlRenderer::Shared() const { return dbmQOR() ? dbmQOR()->FindRenderer(name_) : nullptr; }

Currency TypedAmount(const std::string& text) { return StrToCurrIgnoreThousands(text::Trim(text)); }

std::string ChooseAccount(const std::string& current) { return app::Debitoren::ChooseKonto(current, nullptr); }

std::string ChooseCostCentre(const std::string& current) {
    return CallExtension(ExtensionManager::GetDebi(), "SelectKostenstelle", {Variant(current)}).AsString();
}

void ShowWeiterleiten(TKernAsStringRenderer& renderer) {
    renderer.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        auto* object = dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
        TBABoolean* forwarded = nullptr;
        // An object is at most one of the two classes, so at most one cast sets the pointer. With
        // no element, or an object of another class, it stays null and the text is empty.
        if (auto* outlay = dynamic_cast<TAuslage*>(object)) forwarded = outlay->WeiterleitenMember();
        if (auto* invoice = dynamic_cast<TKreditor*>(object)) forwarded = invoice->WeiterleitenMember();
        if (!forwarded) return std::string();
        return Translate(forwarded->GetAsBoolean() ? "weiterleiten" : "verrechnen");
    };
    renderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string&,
                              TKernSubscriber* subscriber) {
        // The bound expression is ignored and the member named outright, because the control may
        // be bound to "self", which does not tell which member decides the text.
        xonRendererSubscribe(element, representation, "weiterleiten", subscriber);
    };
}

TSearchAddress& SearchAddress() {
    // One function object for the whole program, returned by reference: whoever assigns to it
    // replaces the search for later callers until it is set back.
    static TSearchAddress search = [](QWidget* owner, const std::string& title, const std::string& where) {
        return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, title, "Adresseintrag", "", "", where, nullptr,
                                   false, false, owner);
    };
    return search;
}

TKernObject* ChooseAddress(QWidget* owner, const char* title, bool supplier) {
    const std::string where = supplier && GetBoolProperty("FilterLieferantOnKrediCode") ? "kredicode <> ''" : "";
    TKernObject* chosen = SearchAddress()(owner, Translate(title), where);
    // The cast covers both cases at once: a cancelled search gives null, and a chosen object of
    // another class becomes null.
    return dynamic_cast<TAdresseintrag*>(chosen) ? chosen : nullptr;
}

void TitleByCaption(TfrmQorKernSingle& form) {
    // The callback keeps a plain pointer to the form. That holds because the renderer is a member
    // of the same form and does not outlive it. The caption is read at display time, so it may be
    // set after this call.
    TfrmQorKernSingle* shown = &form;
    form.titleRenderer.OnGetAsString = [shown](TKernDirectElement* element, int32_t representation,
                                               const std::string&) {
        std::string title = SingleFormTitle(element, representation);
        auto* entry = dynamic_cast<TEintrag*>(element ? element->GetValue() : nullptr);
        if (!entry || shown->windowTitle().isEmpty()) return title;
        const std::string model = entry->GetKernClassRTInfo()->GetModelName();
        const std::string bare = Translate(model) + ": ";
        // The title is changed only if the class goes by its bare model name and the text starts
        // with that name. Where the translation equals the model name, "Waehrung: EUR" begins with
        // the ten characters "Waehrung: "; these are cut off, and the caption "Währung" gives
        // "Währung: EUR".
        if (entry->GetDisplayClassName(nullptr, 0) != model || title.rfind(bare, 0) != 0) return title;
        return shown->windowTitle().toStdString() + ": " + title.substr(bare.size());
    };
}

bool MayWrite(TKernObject* object, const std::string& member) {
    // The cast also yields null for a null object, so callers may pass one and get false.
    auto* business = dynamic_cast<TBusinessClassesRoot*>(object);
    return business && business->CheckRight(glbProjekt::Session(), kRightWrite, member);
}

}  // namespace kalmor::moneyforms
