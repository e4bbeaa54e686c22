#include "binding/xonKernCombo.h"

#include <algorithm>

#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"

namespace kalmor {

namespace {

TxonComboMayModifyHook& MayModifyHook() {
    static TxonComboMayModifyHook hook;
    return hook;
}

TxonComboSetAsLinkHook& SetAsLinkHook() {
    static TxonComboSetAsLinkHook hook;
    return hook;
}

TKernObject* ObjectOf(TKernElement* element) {
    if (!element) return nullptr;
    if (auto* object = dynamic_cast<TKernObject*>(element)) return object;
    return dynamic_cast<TKernObject*>(element->GetValue());
}

// The last whole UTF-8 character of text removed.
std::string WithoutLastCharacter(const std::string& text) {
    if (text.empty()) return text;
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

const TxonComboMayModifyHook& ComboMayModifyHook() { return MayModifyHook(); }
void SetComboMayModifyHook(TxonComboMayModifyHook hook) { MayModifyHook() = std::move(hook); }
const TxonComboSetAsLinkHook& ComboSetAsLinkHook() { return SetAsLinkHook(); }
void SetComboSetAsLinkHook(TxonComboSetAsLinkHook hook) { SetAsLinkHook() = std::move(hook); }

bool ComboLinkMayModify(TKernElement* root, const std::string& linkExpression) {
    if (!root) return false;
    const auto& hook = MayModifyHook();
    return !hook || hook(root, linkExpression);
}

TKernElement* ComboLinkMember(TKernElement* root, const std::string& linkExpression) {
    if (!root) return nullptr;
    if (linkExpression.empty()) return root->GetValue();
    return root->EvaluateExpressionAsDirectElement(linkExpression);
}

TxonComboLinkKind ComboLinkKind(TKernElement* link) {
    if (dynamic_cast<TBAValueSet*>(link)) return TxonComboLinkKind::ValueSet;
    if (dynamic_cast<TBAInteger*>(link)) return TxonComboLinkKind::Integer;
    if (dynamic_cast<TKernSingleLink*>(link)) return TxonComboLinkKind::SingleLink;
    if (dynamic_cast<TKernObjectReference*>(link)) return TxonComboLinkKind::Reference;
    return TxonComboLinkKind::None;
}

bool ComboApplyLink(TKernElement* root, const std::string& linkExpression, TKernElement* selected,
                    int currentIndex) {
    if (!ComboLinkMayModify(root, linkExpression)) return false;
    TKernElement* link = ComboLinkMember(root, linkExpression);
    auto* value = dynamic_cast<TBAValueSetValue*>(selected);
    switch (ComboLinkKind(link)) {
        case TxonComboLinkKind::ValueSet:
            if (!value) return false;
            static_cast<TBAValueSet*>(link)->SetByInteger(value->GetCode());
            return true;
        case TxonComboLinkKind::Integer:
            static_cast<TBAInteger*>(link)->SetAsInteger(currentIndex);
            return true;
        case TxonComboLinkKind::SingleLink:
            if (const auto& hook = SetAsLinkHook()) {
                hook(root, linkExpression, ObjectOf(selected));
                return true;
            }
            static_cast<TKernSingleLink*>(link)->SetKernObject(ObjectOf(selected));
            return true;
        case TxonComboLinkKind::Reference:
            if (value) return false;
            static_cast<TKernObjectReference*>(link)->SetKernObject(ObjectOf(selected));
            return true;
        case TxonComboLinkKind::None:
            break;
    }
    return false;
}

int ComboSyncIndex(TKernElement* link, TKernList* list, int selectedIndex) {
    if (!list || !link) return -1;
    const int count = list->Count();
    if (auto* number = dynamic_cast<TBAInteger*>(link)) {
        if (number->IsNull()) return -1;
        const int index = number->GetAsInteger();
        return index >= 0 && index < count ? index : -1;
    }
    TKernElement* target = link;
    bool byIdentity = true;
    if (auto* reference = dynamic_cast<TKernObjectReference*>(link)) {
        target = reference->GetKernObject();
    } else if (auto* valueSet = dynamic_cast<TBAValueSet*>(link)) {
        target = valueSet->GetCurrentValue();
    } else {
        byIdentity = false;
    }
    if (!target) return -1;
    auto equal = [&](TKernElement* element) {
        if (!element) return false;
        if (element == target) return true;
        if (!byIdentity) {
            auto* direct = dynamic_cast<TKernDirectElement*>(element);
            return direct && direct->IsEqual(target);
        }
        auto* a = dynamic_cast<TBAValueSetValue*>(element);
        auto* b = dynamic_cast<TBAValueSetValue*>(target);
        return a && b && a->GetCode() == b->GetCode();
    };
    if (selectedIndex >= 0 && selectedIndex < count && equal(list->GetElement(selectedIndex))) return selectedIndex;
    for (int i = 0; i < count; ++i)
        if (equal(list->GetElement(i))) return i;
    return -1;
}

bool ComboIsSearchKey(char32_t key) {
    return key == kComboKeyBackspace || key == kComboKeyCtrlV || key == kComboKeyCtrlX || (key >= 32 && key <= 255);
}

TxonComboSearchResult ComboSearch(const std::string& searchText, char32_t key,
                                  const std::function<int(const std::string&)>& find) {
    std::string text = searchText;
    if (key == kComboKeyBackspace) text = WithoutLastCharacter(text);
    else AppendUtf8(text, key);
    const int row = find ? find(text) : -1;
    if (row < 0) return {false, -1, searchText};
    return {true, row, text};
}

TxonComboDropDownSize ComboDropDownSize(const TxonComboDropDownSizing& sizing) {
    TxonComboDropDownSize size;
    size.Rows = sizing.DropDownCount <= 0 ? 1 : std::min(sizing.ElementCount, sizing.DropDownCount);
    size.Height = sizing.LineWidth + size.Rows * (sizing.RowHeight + sizing.LineWidth) + (sizing.Ctl3D ? 2 : 0);
    for (int width : sizing.ColumnWidths) size.Width += width;
    if (sizing.VertLine)
        size.Width += sizing.LineWidth * static_cast<int>(sizing.ColumnWidths.size()) + 1;
    size.ScrollBar = sizing.ElementCount > sizing.DropDownCount;
    if (size.ScrollBar) size.Width += sizing.ScrollBarWidth;
    return size;
}

TKernPoint ComboDropDownPlace(const TKernRect& editRect, int width, int height, const TKernRect& screen,
                              TLeftRight align, TBelowAbove top) {
    TKernPoint place;
    const int below = editRect.Bottom;
    const int above = editRect.Top - height;
    if (top == TBelowAbove::Below) place.Y = below + height > screen.Bottom ? above : below;
    else place.Y = above;
    if (place.Y < screen.Top) place.Y = below;

    const int leftAligned = editRect.Left;
    const int rightAligned = editRect.Right - width;
    if (align == TLeftRight::Left) {
        place.X = leftAligned + width > screen.Right ? rightAligned : leftAligned;
    } else {
        place.X = rightAligned;
        if (rightAligned < screen.Left && leftAligned + width <= screen.Right) place.X = leftAligned;
    }
    return place;
}

int ComboDropDownTopRow(int currentIndex, int elementCount, int dropDownCount) {
    if (elementCount <= dropDownCount) return 0;
    int top = std::max(0, currentIndex - dropDownCount / 2 + 1);
    return std::min(top, elementCount - dropDownCount);
}

bool ComboMayDropDown(int elementCount, bool mayModify, bool droppedDown, int editWidth) {
    return elementCount > 0 && mayModify && !droppedDown && editWidth > 20;
}

}  // namespace kalmor
