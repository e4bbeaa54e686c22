/*
 * Moves one text or one whole number between an element and the control that shows it. On refresh
 * a controller picks its renderer, which evaluates the expression and fills the follower's
 * renderer data with equal old and current values. Typing changes the current value alone, and the
 * comparison with the old one tells the follower whether there is something to write. MakeClean
 * then sends the current value back through the renderer, for texts after validation. Assigned
 * events step in ahead of the default operations along this path, and colours travel with the text
 * as plain numbers where 0 means none.
 */
#include "binding/KernStringPack.h"

#include <cmath>
#include <memory>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernPackCast.h"
#include "binding/ToolkitServices.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernRTInfo.h"
#include "kerncore/KernExceptions.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

namespace {

// constinit demands constant initialisation, so these three values do not depend on the order in
// which static constructors run. The sound is a borrowed pointer: whoever sets it keeps it alive
// until another one or nullptr is set.
constinit ProcessValue<ISound*> packSound{"binding.PackSound", [] { return static_cast<ISound*>(nullptr); }};
// Owned here and handed out as raw pointers, so callers must not delete them. Controllers without
// a renderer share this one object, so an event assigned to it takes effect in all of them.
constinit ProcessValue<std::unique_ptr<TKernAsStringRenderer>> defaultStringRenderer{
    "binding.DefaultStringRenderer", [] { return std::make_unique<TKernAsStringRenderer>(); }};
constinit ProcessValue<std::unique_ptr<TKernAsIntegerRenderer>> defaultIntegerRenderer{
    "binding.DefaultIntegerRenderer", [] { return std::make_unique<TKernAsIntegerRenderer>(); }};

// What the events receive: the element's own value, without the expression applied. It is null for
// a null element and for a value that is not a direct element, so handlers must be ready for null.
TKernDirectElement* DirectValue(TKernElement* element) {
    return element ? dynamic_cast<TKernDirectElement*>(element->GetValue()) : nullptr;
}

// The value of a holder that an evaluation filled.
TKernDirectElement* ResultOf(TKernIndirectElement& holder) {
    // An empty holder and a result that is not a direct element both give null, and callers treat
    // the two alike as no value. The holder must outlive the use of the pointer, because it may
    // own the value.
    return dynamic_cast<TKernDirectElement*>(holder.GetValue());
}

}  // namespace

void SetPackSound(ISound* sound) { *packSound = sound; }

TKernAsStringRenderer* DefaultStringRenderer() { return defaultStringRenderer->get(); }
TKernAsIntegerRenderer* DefaultIntegerRenderer() { return defaultIntegerRenderer->get(); }

// ------------------------------------------------------------ string renderer

void TKernAsStringRenderer::EvaluateInto(TKernElement* element, const std::string& expression,
                                         TKernSubscriber* subscriber, TKernIndirectElement* result) {
    EvaluateShown(element, expression, subscriber, result);
}

// Both casts turn a mismatch into null, so a null value, another kind of element and an attribute
// without attribute information all end at -1, which MaxStringLength takes as no limit.
int32_t TKernAsStringRenderer::DeclaredLength(TKernElement* value) {
    auto* attribute = dynamic_cast<TKernAttribute*>(value);
    if (!attribute) return -1;
    auto* info = dynamic_cast<TKernAttributeRTInfo*>(attribute->GetKernMemberRTInfo());
    return info ? info->GetLength() : -1;
}

std::string TKernAsStringRenderer::GetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                           const std::string& expression,
                                                           TKernSubscriber* subscriber) {
    // OnSubscribe takes over the subscribing completely. The subscriber is cleared afterwards so
    // that the default path below does not subscribe a second time; this happens for a null
    // element too, although the handler is not called then.
    if (OnSubscribe && subscriber) {
        if (element) OnSubscribe(element, representation, expression, subscriber);
        subscriber = nullptr;
    }
    // The handler is not given the subscriber, so subscriptions for a text it computes have to be
    // placed in OnSubscribe.
    if (OnGetAsString) return OnGetAsString(DirectValue(element), representation, expression);
    return DefaultGetAsStringAndSubscribe(element, representation, expression, subscriber);
}

// Null elements and empty results give an empty text rather than an error. The subscriber is used
// twice: by the evaluation, and on the value found, for the representation that was read.
std::string TKernAsStringRenderer::DefaultGetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                                  const std::string& expression,
                                                                  TKernSubscriber* subscriber) {
    if (!element) return {};
    TKernIndirectElement result;
    EvaluateInto(element, expression, subscriber, &result);
    TKernDirectElement* value = ResultOf(result);
    if (!value) return {};
    std::string text = value->GetStringRepresentation(representation);
    if (subscriber) value->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    return text;
}

// The path for renderers with events. The text comes through GetAsStringAndSubscribe, which
// honours them, and the length limit is found separately because that call returns nothing but the
// text.
void TKernAsStringRenderer::MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                     int32_t representation, const std::string& expression,
                                                     TKernSubscriber* subscriber) {
    // The cast is unchecked: data must be of the class that GetRendererDataClass names.
    auto& text = static_cast<TKernStringRendererData&>(*data);
    text.CurrentString = text.OldString = GetAsStringAndSubscribe(element, representation, expression, subscriber);
    if (!element) {
        text.MaxStringLength = -1;
    } else if (OnGetMaxStringLength) {
        text.MaxStringLength = OnGetMaxStringLength(DirectValue(element), representation, expression);
    } else {
        text.MaxStringLength = -1;
        // This second evaluation runs without a subscriber, since the text above has already dealt
        // with subscribing. Its failure costs the limit alone; the text already stored stays.
        try {
            TKernIndirectElement result;
            element->EvaluateExpression(expression, &result);
            // A value owned by the holder was computed for this evaluation and has no declared
            // length, so the limit stays at -1.
            if (!result.GetOwnsValue()) text.MaxStringLength = DeclaredLength(result.GetHeldValue());
        } catch (const std::exception&) {
            // No length is known: the text has no limit.
        }
    }
}

// Takes everything from one evaluation and asks neither OnGetAsString nor OnSubscribe, so the
// controller comes here only when those are unassigned. An attribute declared with length 30 that
// holds "Ann" leaves both strings at "Ann" and MaxStringLength at 30.
void TKernAsStringRenderer::DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                            int32_t representation, const std::string& expression,
                                                            TKernSubscriber* subscriber) {
    auto& text = static_cast<TKernStringRendererData&>(*data);
    std::string shown;
    if (element) {
        TKernIndirectElement result;
        EvaluateInto(element, expression, subscriber, &result);
        if (TKernDirectElement* value = ResultOf(result)) {
            shown = value->GetStringRepresentation(representation);
            if (subscriber) value->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
            // A computed value is no element of the object space.
            const bool computed = result.GetOwnsValue();
            // The test for a computed value comes first, so CanModify is neither asked nor handed
            // the subscriber for a temporary result.
            text.MayModify = !computed && value->CanModify(subscriber);
            text.MaxStringLength = computed ? -1 : DeclaredLength(value);
        }
    }
    // Setting both strings alike ends a pending edit: the next comparison starts from the text
    // shown now.
    text.OldString = shown;
    text.CurrentString = shown;
}

void TKernAsStringRenderer::SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                                        const std::string& expression) {
    // The handler gets the element's value and must apply the expression itself; the default
    // evaluates the expression to find its target.
    if (OnSetAsString) OnSetAsString(DirectValue(element), value, representation, expression);
    else DefaultSetAsString(element, value, representation, expression);
}

void TKernAsStringRenderer::DefaultSetAsString(TKernElement* element, const std::string& value,
                                               int32_t representation, const std::string& expression) {
    TKernDirectElement* target = EvaluateTarget(element, expression);
    if (!target) throw EKern(Translate("TKernAsStringRenderer.DefaultSetAsString: Can't set string value"));
    target->SetStringRepresentation(representation, value);
}

// Without a target the character is refused, in line with DefaultSetAsString, which would have
// nothing to write to.
bool TKernAsStringRenderer::DefaultValidateCharacter(TKernElement* element, char32_t character,
                                                     int32_t representation, const std::string& expression) {
    TKernDirectElement* target = EvaluateTarget(element, expression);
    return target && target->ValidateCharacter(character, representation);
}

bool TKernAsStringRenderer::DefaultValidateString(TKernElement* element, const std::string& value,
                                                  int32_t representation, const std::string& expression) {
    TKernDirectElement* target = EvaluateTarget(element, expression);
    return target && target->ValidateString(value, representation);
}

bool TKernAsStringRenderer::ValidateCharacter(TKernElement* element, char32_t character, int32_t representation,
                                              const std::string& expression) {
    if (OnValidateCharacter) {
        // The event takes a string, so the code point is encoded first: U+00E9 arrives as the two
        // bytes C3 A9. Handlers must not expect a length of one byte.
        std::string one;
        text::AppendUtf8(one, character);
        return OnValidateCharacter(DirectValue(element), one, representation, expression);
    }
    return DefaultValidateCharacter(element, character, representation, expression);
}

bool TKernAsStringRenderer::ValidateString(TKernElement* element, const std::string& value, int32_t representation,
                                           const std::string& expression) {
    if (OnValidateString) return OnValidateString(DirectValue(element), value, representation, expression);
    return DefaultValidateString(element, value, representation, expression);
}

bool TKernAsStringRenderer::IsChanged(TKernStringRendererData* data, const std::string& newValue,
                                      int32_t representation, const std::string& expression) {
    // The handler replaces the comparison with OldString altogether, so it alone then decides
    // whether an edit counts.
    if (OnIsChanged) return OnIsChanged(data, newValue, representation, expression);
    return DefaultIsChanged(data, newValue);
}

bool TKernAsStringRenderer::DefaultIsChanged(TKernStringRendererData* data, const std::string& newValue) {
    return newValue != data->OldString;
}

void TKernAsStringRenderer::SetFont(TKernElement* element, TFontSpec& font, int32_t representation,
                                    const std::string& expression, const TFontSpec& controlFont) {
    // The control's font is copied in first, so a handler has to change only what differs, and
    // without a handler the control's font stands.
    font = controlFont;
    if (OnSetFont) OnSetFont(DirectValue(element), font, representation, expression);
}

void TKernAsStringRenderer::SetColor(TKernElement* element, TColor& color, int32_t representation,
                                     const std::string& expression, TColor defaultColor) {
    color = defaultColor;
    if (OnSetColor) OnSetColor(DirectValue(element), color, representation, expression);
}

// Shared by background and font colour; fontColor selects the two points where they differ.
// Evaluation, reading the text and parsing the colour all lie inside the try block, so a standard
// exception from one of them becomes 0.
int32_t TKernAsStringRenderer::ColorOf(TKernElement* element, const std::string& colorExpression,
                                       TKernSubscriber* subscriber, bool fontColor,
                                       const TKernColorEvaluation& evaluation) {
    if (colorExpression.empty()) return 0;
    try {
        if (!element) return 0;
        TKernIndirectElement result;
        if (evaluation) {
            if (!evaluation(element, colorExpression, &result, subscriber)) return 0;
        } else {
            element->EvaluateAndSubscribeToExpression(colorExpression, subscriber, &result, false);
        }
        TKernDirectElement* value = ResultOf(result);
        if (!value) return 0;
        // The colour text is read in representation 1, whatever representation the controller uses
        // for the shown text.
        const std::string shown = value->GetStringRepresentation(1);
        // An empty text ends the search for a background here, while a font colour goes on to the
        // parsing below.
        if (shown.empty() && !fontColor) return 0;
        // Tested before the general parsing and for fonts alone; a background text of the same
        // name goes to ColorFromText.
        if (fontColor && text::SameText(text::Trim(shown), "clTransparent")) return clWhite.Value;
        const std::optional<TColor> color = ColorFromText(shown);
        return color ? color->Value : 0;
    } catch (const std::exception&) {
        return 0;  // a colour expression never stops a display
    }
}

int32_t TKernAsStringRenderer::GetColor(TKernElement* element, const std::string& colorExpression,
                                        TKernSubscriber* subscriber, const TKernColorEvaluation& evaluation) {
    // An assigned handler bypasses ColorOf: it is also called for an empty expression or a null
    // element, and its exceptions reach the caller.
    if (OnGetColor) return OnGetColor(element, colorExpression, subscriber);
    return ColorOf(element, colorExpression, subscriber, false, evaluation);
}

int32_t TKernAsStringRenderer::GetFontColor(TKernElement* element, const std::string& colorExpression,
                                            TKernSubscriber* subscriber, const TKernColorEvaluation& evaluation) {
    if (OnGetFontColor) return OnGetFontColor(element, colorExpression, subscriber);
    return ColorOf(element, colorExpression, subscriber, true, evaluation);
}

void TKernAsStringRenderer::DrawOnCanvas(TKernRendererData* data, ICanvas& canvas, const TKernRect& rect,
                                         TKernAlignment alignment, int margins) {
    // The whole cell is filled before the text is drawn, margins included. The text area is then
    // narrowed: a cell of 0, 0, 100, 20 with margin 2 gives 2, 2, 97, 19, as the right side loses
    // margin plus one and the bottom just one.
    canvas.FillRect(rect);
    TKernRect inner = rect;
    inner.Left += margins;
    inner.Top += margins;
    inner.Right -= margins + 1;
    inner.Bottom -= 1;
    const TKernDrawFlags flags{alignment, Wordbreak, true};
    canvas.DrawText(static_cast<TKernStringRendererData&>(*data).CurrentString, inner, flags);
}

// ---------------------------------------------------------- string controller

void TKernStringFollowerController::SetColorExpression(const std::string& expression) {
    // Setting the same expression again returns early, which spares the call of Changed.
    if (expression == colorExpression_) return;
    colorExpression_ = expression;
    Changed();
}

void TKernStringFollowerController::SetFontColorExpression(const std::string& expression) {
    if (expression == fontColorExpression_) return;
    fontColorExpression_ = expression;
    Changed();
}

void TKernStringFollowerController::AssignFrom(const TKernFollowerController& source) {
    TKernSingleFollowerController::AssignFrom(source);
    // A source of another controller class hands over just the base settings. The setters are used
    // here so that Changed is called for an expression that differs.
    if (auto* string = dynamic_cast<const TKernStringFollowerController*>(&source)) {
        SetColorExpression(string->colorExpression_);
        SetFontColorExpression(string->fontColorExpression_);
        ColorEvaluation = string->ColorEvaluation;
    }
}

// Falls back to the shared default, so the other methods need no null test on the renderer.
TKernRenderer* TKernStringFollowerController::GetEffectiveRenderer() {
    return GetRenderer() ? GetRenderer() : DefaultStringRenderer();
}

// A renderer assigned to this controller has to be a string renderer, since its text events and
// operations are used from here on.
TKernAsStringRenderer* TKernStringFollowerController::StringRenderer() {
    return &KernPackCast<TKernAsStringRenderer>(GetEffectiveRenderer());
}

TKernStringRendererData& TKernStringFollowerController::Data(TKernFollower* follower) {
    return KernPackCast<TKernStringRendererData>(follower->GetRendererData());
}

void TKernStringFollowerController::MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? follower : nullptr;
    TKernAsStringRenderer* renderer = StringRenderer();
    TKernStringRendererData& data = Data(follower);
    // The default path reads the value directly and would pass these three handlers by, so one of
    // them is enough to choose the event path.
    if (renderer->OnGetAsString || renderer->OnSubscribe || renderer->OnMayModify) {
        renderer->MakeUptodateAndSubscribe(follower->GetElement(), &data, GetRepresentation(), GetExpression(),
                                           subscriber);
        // The renderer's event path fills in text and limit but leaves MayModify alone, so it is
        // asked for here.
        data.MayModify = renderer->MayModify(follower->Value(), GetRepresentation(), GetExpression(), follower);
    } else {
        renderer->DefaultMakeUptodateAndSubscribe(follower->GetElement(), &data, GetRepresentation(),
                                                  GetExpression(), subscriber);
        // The default path has just stored the declared length; the handler's answer replaces it.
        // On the event path the renderer has already asked the handler.
        if (renderer->OnGetMaxStringLength && follower->GetElement())
            data.MaxStringLength =
                renderer->OnGetMaxStringLength(DirectValue(follower->Value()), GetRepresentation(), GetExpression());
    }
    if (follower->GetElement()) {
        // Colours are worked out once per refresh and kept in the data, where SetColor and SetFont
        // read them when the item is displayed.
        data.ItemColor = renderer->GetColor(follower->Value(), colorExpression_, subscriber, ColorEvaluation);
        data.FontColor = renderer->GetFontColor(follower->Value(), fontColorExpression_, subscriber, ColorEvaluation);
    }
}

void TKernStringFollowerController::MakeClean(TKernFollower* follower) {
    // The follower has released what it held before it asks for this.
    const std::string text = Data(follower).CurrentString;
    // Validation comes before writing, so a refused text does not reach the element. The text is a
    // copy and stays the same even if the write changes CurrentString.
    if (ValidateString(text, follower)) {
        SetAsString(text, follower);
    } else if (ISound* sound = *packSound) {
        sound->Beep();
    }
}

std::string TKernStringFollowerController::GetCurrentAsString(TKernFollower* follower) {
    return Data(follower).CurrentString;
}

void TKernStringFollowerController::MayHaveChanged(const std::string& newValue, TKernFollower* follower) {
    TKernStringRendererData& data = Data(follower);
    // Stored before the comparison, so an OnIsChanged handler sees the new text in the data beside
    // the old one. With "Ann" shown, typing "Anna" reports a change, and going back to "Ann"
    // reports none.
    data.CurrentString = newValue;
    follower->ControlValueChanged(StringRenderer()->IsChanged(&data, newValue, GetRepresentation(), GetExpression()));
}

bool TKernStringFollowerController::ValidateCharacter(char32_t character, TKernFollower* follower) {
    return StringRenderer()->ValidateCharacter(follower->Value(), character, GetRepresentation(), GetExpression());
}

bool TKernStringFollowerController::ValidateString(const std::string& value, TKernFollower* follower) {
    return StringRenderer()->ValidateString(follower->Value(), value, GetRepresentation(), GetExpression());
}

void TKernStringFollowerController::SetAsString(const std::string& value, TKernFollower* follower) {
    StringRenderer()->SetAsString(follower->Value(), value, GetRepresentation(), GetExpression());
}

void TKernStringFollowerController::SetFont(TFontSpec& font, const TFontSpec& controlFont, TKernFollower* follower) {
    TKernStringRendererData& data = Data(follower);
    // A colour from the font colour expression wins over the renderer: the control's font is taken
    // with that colour, and OnSetFont is not called. With 0 the renderer decides.
    if (data.FontColor != 0) {
        font = controlFont;
        font.Color = TColor{data.FontColor};
        return;
    }
    StringRenderer()->SetFont(follower->Value(), font, GetRepresentation(), GetExpression(), controlFont);
}

void TKernStringFollowerController::SetColor(TColor& color, TColor defaultColor, TKernFollower* follower) {
    TKernStringRendererData& data = Data(follower);
    // The same order as for the font: the stored item colour first, then the renderer with its
    // OnSetColor handler and the default colour.
    if (data.ItemColor != 0) {
        color = TColor{data.ItemColor};
        return;
    }
    StringRenderer()->SetColor(follower->Value(), color, GetRepresentation(), GetExpression(), defaultColor);
}

// ----------------------------------------------------------- integer renderer

bool TKernAsIntegerRenderer::DefaultMayModify(TKernElement* element, int32_t, const std::string& expression,
                                              TKernSubscriber* subscriber) {
    // A missing target and one that is not a number both become null and answer false.
    // DefaultSetAsInteger asks for the same class, so a yes here means that its type test is met
    // as well.
    auto* target = dynamic_cast<TBANumeric*>(EvaluateTarget(element, expression));
    return target && target->CanModify(subscriber);
}

int32_t TKernAsIntegerRenderer::GetAsIntegerAndSubscribe(TKernElement* element, int32_t representation,
                                                         const std::string& expression,
                                                         TKernSubscriber* subscriber) {
    // As in the string renderer, OnSubscribe replaces the subscribing of the default path, and
    // clearing the subscriber prevents a second subscription.
    if (OnSubscribe && subscriber) {
        if (element) OnSubscribe(element, representation, expression, subscriber);
        subscriber = nullptr;
    }
    if (OnGetAsInteger) return OnGetAsInteger(DirectValue(element), representation, expression);
    return DefaultGetAsIntegerAndSubscribe(element, representation, expression, subscriber);
}

// Null is shown as 0 at three levels: no element, no result, and a number whose value is null. A
// result that is not a number is an error instead, so a wrong expression does not pass for 0.
int32_t TKernAsIntegerRenderer::DefaultGetAsIntegerAndSubscribe(TKernElement* element, int32_t,
                                                                const std::string& expression,
                                                                TKernSubscriber* subscriber) {
    if (!element) return 0;
    TKernIndirectElement result;
    EvaluateShown(element, expression, subscriber, &result);
    TKernElement* value = result.GetValue();
    if (!value) return 0;
    // Integers are tested first and returned as they are, without the way through a double and its
    // rounding.
    if (auto* integer = dynamic_cast<TBAInteger*>(value)) return integer->IsNull() ? 0 : integer->GetAsInteger();
    if (auto* number = dynamic_cast<TBANumeric*>(value)) {
        if (number->IsNull()) return 0;
        // The current rounding mode is to nearest: halves go to the even
        // neighbour.
        const double rounded = std::nearbyint(number->GetAsFloat());
        // The range is tested after rounding and before the cast, which would be undefined outside
        // 32 bits. 2147483647.4 passes as 2147483647, while 2147483647.5 rounds to 2147483648 and
        // raises. The negated form also catches NaN, for which both comparisons are false.
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw ERangeError();
        return static_cast<int32_t>(rounded);
    }
    throw EKern(Format(Translate("Can't get integer value from element (%s)"), {value->ClassName()}));
}

void TKernAsIntegerRenderer::MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                      int32_t representation, const std::string& expression,
                                                      TKernSubscriber* subscriber) {
    auto& integer = static_cast<TKernIntegerRendererData&>(*data);
    // Old and current value start equal, so IsChanged answers false until the control reports
    // another number, unless a handler decides otherwise.
    integer.CurrentValue = integer.OldValue = GetAsIntegerAndSubscribe(element, representation, expression, subscriber);
}

void TKernAsIntegerRenderer::SetAsInteger(TKernElement* element, int32_t value, int32_t representation,
                                          const std::string& expression) {
    if (OnSetAsInteger) OnSetAsInteger(DirectValue(element), value, representation, expression);
    else DefaultSetAsInteger(element, value, representation, expression);
}

void TKernAsIntegerRenderer::DefaultSetAsInteger(TKernElement* element, int32_t value, int32_t,
                                                 const std::string& expression) {
    TKernDirectElement* target = EvaluateTarget(element, expression);
    // The cast passes a null target on as null, so one test covers both failures; the message then
    // tells them apart.
    auto* number = dynamic_cast<TBANumeric*>(target);
    if (!number)
        throw EKern(Format(Translate("Can't set integer value om element (%s)"),
                           {target ? target->ClassName() : std::string("nil")}));
    number->SetAsInteger(value);
}

bool TKernAsIntegerRenderer::IsChanged(TKernIntegerRendererData* data, int32_t newValue, int32_t representation,
                                       const std::string& expression) {
    if (OnIsChanged) return OnIsChanged(data, newValue, representation, expression);
    return newValue != data->OldValue;
}

// --------------------------------------------------------- integer controller

TKernRenderer* TKernIntegerFollowerController::GetEffectiveRenderer() {
    // The same rule as for strings, with a separate shared default: the assigned renderer first,
    // so the result is not null.
    return GetRenderer() ? GetRenderer() : DefaultIntegerRenderer();
}

TKernAsIntegerRenderer* TKernIntegerFollowerController::IntegerRenderer() {
    return &KernPackCast<TKernAsIntegerRenderer>(GetEffectiveRenderer());
}

TKernIntegerRendererData& TKernIntegerFollowerController::Data(TKernFollower* follower) {
    return KernPackCast<TKernIntegerRendererData>(follower->GetRendererData());
}

void TKernIntegerFollowerController::MakeClean(TKernFollower* follower) {
    // There is no check before the write, so an error from a target that is not a number goes on
    // to the caller.
    SetAsInteger(Data(follower).CurrentValue, follower);
}

int32_t TKernIntegerFollowerController::GetCurrentAsInteger(TKernFollower* follower) {
    return Data(follower).CurrentValue;
}

void TKernIntegerFollowerController::MayHaveChanged(int32_t newValue, TKernFollower* follower) {
    TKernIntegerRendererData& data = Data(follower);
    // The new number is stored before the comparison with OldValue. With 5 shown, 7 reports a
    // change and a return to 5 reports none.
    data.CurrentValue = newValue;
    follower->ControlValueChanged(IntegerRenderer()->IsChanged(&data, newValue, GetRepresentation(), GetExpression()));
}

void TKernIntegerFollowerController::SetAsInteger(int32_t value, TKernFollower* follower) {
    // Goes through the renderer's SetAsInteger, so an OnSetAsInteger handler also receives the
    // writes that MakeClean starts.
    IntegerRenderer()->SetAsInteger(follower->Value(), value, GetRepresentation(), GetExpression());
}

}  // namespace kalmor
