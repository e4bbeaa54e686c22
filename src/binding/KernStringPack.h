#pragma once
// The single-value control packs: what a control holds for one text or one
// whole number. Each pack is a renderer data class (what was displayed and
// what the control holds now), a renderer (reading, writing, validating and
// drawing; each operation calls its assigned event, else its Default...
// operation) and a controller (the control's settings, which pick the
// renderer: the assigned one, else the pack's default renderer).
//
// The string pack serves every text-showing control, list item and grid
// cell. Without OnGetAsString, OnSubscribe and OnMayModify its controller
// takes the renderer's default path: one evaluation gives the text, whether
// it may be modified and the declared length of the attribute
// (MaxStringLength, -1 for anything that is not an attribute of the model;
// OnGetMaxStringLength, when assigned, answers it instead).
// A controller's colour expressions give the item's background and font
// colour per value; 0 (clBlack, an empty text, any failure) means none, and
// "clTransparent" as a font colour paints white.
//
// A refused text beeps through the pack's sound (SetPackSound) and is not
// written; the follower shows the stored value again.
#include <cstdint>
#include <functional>
#include <string>

#include "binding/FontSpec.h"
#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"

namespace kalmor {

class ISound;
class TKernIndirectElement;

// The evaluation of a colour expression: the expression on the element into
// result, subscribing the subscriber; answers whether the value may be shown
// (false: no colour). A list whose colour expressions come from stored
// definitions checks the user's read rights through it.
using TKernColorEvaluation = std::function<bool(TKernElement* element, const std::string& expression,
                                                TKernIndirectElement* result, TKernSubscriber* subscriber)>;

// The sound of refused entries; nullptr (the default) stays silent.
void SetPackSound(ISound* sound);

class TKernStringRendererData : public TKernRendererData {
    KERN_CLASS(TKernStringRendererData, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    std::string OldString;      // the text last displayed
    std::string CurrentString;  // the text the control holds now
    int32_t MaxStringLength = -1;
    int32_t ItemColor = 0;  // 0: none
    int32_t FontColor = 0;  // 0: none
};

class TKernAsStringRenderer : public TKernSingleRenderer {
    KERN_CLASS(TKernAsStringRenderer, TKernSingleRenderer)
public:
    using TGetAsStringEvent =
        std::function<std::string(TKernDirectElement* element, int32_t representation, const std::string& expression)>;
    using TSetAsStringEvent = std::function<void(TKernDirectElement* element, const std::string& value,
                                                 int32_t representation, const std::string& expression)>;
    using TValidateEvent = std::function<bool(TKernDirectElement* element, const std::string& value,
                                              int32_t representation, const std::string& expression)>;
    using TSetFontEvent = std::function<void(TKernDirectElement* element, TFontSpec& font, int32_t representation,
                                             const std::string& expression)>;
    using TSetColorEvent = std::function<void(TKernDirectElement* element, TColor& color, int32_t representation,
                                              const std::string& expression)>;
    using TIsChangedEvent = std::function<bool(TKernStringRendererData* data, const std::string& newValue,
                                               int32_t representation, const std::string& expression)>;
    using TGetMaxStringLengthEvent =
        std::function<int32_t(TKernDirectElement* element, int32_t representation, const std::string& expression)>;
    using TGetColorEvent =
        std::function<int32_t(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber)>;

    TGetAsStringEvent OnGetAsString;
    TSetAsStringEvent OnSetAsString;
    TValidateEvent OnValidateCharacter;  // the value holds one character
    TValidateEvent OnValidateString;
    TSetFontEvent OnSetFont;
    TSetColorEvent OnSetColor;
    TIsChangedEvent OnIsChanged;
    TGetMaxStringLengthEvent OnGetMaxStringLength;
    bool Wordbreak = false;
    TGetColorEvent OnGetFontColor;
    TGetColorEvent OnGetColor;

    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernStringRendererData>();
    }
    void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                  const std::string& expression, TKernSubscriber* subscriber) override;
    // Fills the cell and draws CurrentString (no prefix characters; word
    // break when Wordbreak is set; aligned right or centred as asked).
    void DrawOnCanvas(TKernRendererData* data, ICanvas& canvas, const TKernRect& rect, TKernAlignment alignment,
                      int margins) override;

    virtual void SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                             const std::string& expression);
    virtual std::string GetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                const std::string& expression, TKernSubscriber* subscriber);
    virtual std::string DefaultGetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                       const std::string& expression, TKernSubscriber* subscriber);
    // Raises "TKernAsStringRenderer.DefaultSetAsString: Can't set string
    // value" without a target.
    virtual void DefaultSetAsString(TKernElement* element, const std::string& value, int32_t representation,
                                    const std::string& expression);
    virtual bool DefaultValidateCharacter(TKernElement* element, char32_t character, int32_t representation,
                                          const std::string& expression);
    virtual bool DefaultValidateString(TKernElement* element, const std::string& value, int32_t representation,
                                       const std::string& expression);
    virtual bool ValidateCharacter(TKernElement* element, char32_t character, int32_t representation,
                                   const std::string& expression);
    virtual bool ValidateString(TKernElement* element, const std::string& value, int32_t representation,
                                const std::string& expression);
    // Text, modifiability and declared length from one evaluation.
    virtual void DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                 int32_t representation, const std::string& expression,
                                                 TKernSubscriber* subscriber);

    bool IsChanged(TKernStringRendererData* data, const std::string& newValue, int32_t representation,
                   const std::string& expression);
    // Case-sensitive: the new text differs from the one last displayed.
    bool DefaultIsChanged(TKernStringRendererData* data, const std::string& newValue);
    void SetFont(TKernElement* element, TFontSpec& font, int32_t representation, const std::string& expression,
                 const TFontSpec& controlFont);
    void SetColor(TKernElement* element, TColor& color, int32_t representation, const std::string& expression,
                  TColor defaultColor);
    // The colour of the expression's text on the element; 0 for none and
    // for every failure. An evaluation given replaces the plain one.
    int32_t GetColor(TKernElement* element, const std::string& colorExpression, TKernSubscriber* subscriber,
                     const TKernColorEvaluation& evaluation = {});
    int32_t GetFontColor(TKernElement* element, const std::string& colorExpression, TKernSubscriber* subscriber,
                         const TKernColorEvaluation& evaluation = {});

protected:
    // The declared length when the value is an attribute of the model, else
    // -1.
    static int32_t DeclaredLength(TKernElement* value);
    // The expression's result on the element into result, subscribing the
    // subscriber (nothing for a nil element).
    void EvaluateInto(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                      TKernIndirectElement* result);

private:
    int32_t ColorOf(TKernElement* element, const std::string& colorExpression, TKernSubscriber* subscriber,
                    bool fontColor, const TKernColorEvaluation& evaluation);
};

// The string renderer of controls without a renderer of their own.
TKernAsStringRenderer* DefaultStringRenderer();

class TKernStringFollowerController : public TKernSingleFollowerController {
    KERN_CLASS(TKernStringFollowerController, TKernSingleFollowerController)
public:
    using TKernSingleFollowerController::TKernSingleFollowerController;

    const std::string& GetColorExpression() const { return colorExpression_; }
    void SetColorExpression(const std::string& expression);
    const std::string& GetFontColorExpression() const { return fontColorExpression_; }
    void SetFontColorExpression(const std::string& expression);
    // How both colour expressions are evaluated; unset: plainly.
    TKernColorEvaluation ColorEvaluation;

    TKernRenderer* GetEffectiveRenderer() override;
    void MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) override;
    // Writes CurrentString when it validates, else beeps and writes nothing;
    // either way the follower shows the stored value again.
    void MakeClean(TKernFollower* follower) override;
    void AssignFrom(const TKernFollowerController& source) override;

    std::string GetCurrentAsString(TKernFollower* follower);
    void MayHaveChanged(const std::string& newValue, TKernFollower* follower);
    bool ValidateCharacter(char32_t character, TKernFollower* follower);
    bool ValidateString(const std::string& value, TKernFollower* follower);
    void SetAsString(const std::string& value, TKernFollower* follower);
    void SetFont(TFontSpec& font, const TFontSpec& controlFont, TKernFollower* follower);
    void SetColor(TColor& color, TColor defaultColor, TKernFollower* follower);

    static TKernStringRendererData& Data(TKernFollower* follower);

private:
    TKernAsStringRenderer* StringRenderer();

    std::string colorExpression_;
    std::string fontColorExpression_;
};

class TKernIntegerRendererData : public TKernRendererData {
    KERN_CLASS(TKernIntegerRendererData, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    int32_t OldValue = 0;
    int32_t CurrentValue = 0;
};

class TKernAsIntegerRenderer : public TKernSingleRenderer {
    KERN_CLASS(TKernAsIntegerRenderer, TKernSingleRenderer)
public:
    using TGetAsIntegerEvent =
        std::function<int32_t(TKernDirectElement* element, int32_t representation, const std::string& expression)>;
    using TSetAsIntegerEvent = std::function<void(TKernDirectElement* element, int32_t value, int32_t representation,
                                                  const std::string& expression)>;
    using TIsChangedEvent = std::function<bool(TKernIntegerRendererData* data, int32_t newValue,
                                               int32_t representation, const std::string& expression)>;

    TGetAsIntegerEvent OnGetAsInteger;
    TSetAsIntegerEvent OnSetAsInteger;
    TIsChangedEvent OnIsChanged;

    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernIntegerRendererData>();
    }
    // The target must be a number that may be modified.
    bool DefaultMayModify(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber) override;
    void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                  const std::string& expression, TKernSubscriber* subscriber) override;

    // 0 without element or result; an integer as it is; another number
    // rounded to the nearest integer, halves to the even one (a range error
    // outside 32 bits); anything else raises "Can't get integer value from
    // element (%s)".
    virtual int32_t DefaultGetAsIntegerAndSubscribe(TKernElement* element, int32_t representation,
                                                    const std::string& expression, TKernSubscriber* subscriber);
    // Raises "Can't set integer value om element (%s)" (the target's class,
    // "nil" without one) unless the target is a number.
    virtual void DefaultSetAsInteger(TKernElement* element, int32_t value, int32_t representation,
                                     const std::string& expression);
    virtual int32_t GetAsIntegerAndSubscribe(TKernElement* element, int32_t representation,
                                             const std::string& expression, TKernSubscriber* subscriber);
    virtual void SetAsInteger(TKernElement* element, int32_t value, int32_t representation,
                              const std::string& expression);
    bool IsChanged(TKernIntegerRendererData* data, int32_t newValue, int32_t representation,
                   const std::string& expression);
};

TKernAsIntegerRenderer* DefaultIntegerRenderer();

class TKernIntegerFollowerController : public TKernSingleFollowerController {
    KERN_CLASS(TKernIntegerFollowerController, TKernSingleFollowerController)
public:
    using TKernSingleFollowerController::TKernSingleFollowerController;
    TKernRenderer* GetEffectiveRenderer() override;
    // Writes CurrentValue, without validation.
    void MakeClean(TKernFollower* follower) override;

    int32_t GetCurrentAsInteger(TKernFollower* follower);
    void MayHaveChanged(int32_t newValue, TKernFollower* follower);
    void SetAsInteger(int32_t value, TKernFollower* follower);

    static TKernIntegerRendererData& Data(TKernFollower* follower);

private:
    TKernAsIntegerRenderer* IntegerRenderer();
};

}  // namespace kalmor
