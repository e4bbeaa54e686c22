/*
 * Tests the late-binding layer under the automation objects: names are turned into ids, ids are
 * invoked with checked and converted arguments, and failures come back as an HRESULT with error
 * info. The tests call the adapters directly, without a server or socket. The last ones cover
 * ownership between an adapter and the object behind it, whichever goes first.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ComTestSpace.h"
#include "automation/rpc/KernComBase.h"
#include "automation/rpc/OleVariant.h"
#include "kern/KernAdapter.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "kern/KernObjectId.h"
#include "kern/KernSubscription.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class KernComBase : public ComTestSpace {};

// Gives the ids back and the result code through hr, so that a partial failure can be checked on
// both.
std::vector<int32_t> IdsOf(TKernAutoInterfacedObject* object, std::vector<std::string> names, HRESULT& hr) {
    std::vector<int32_t> ids;
    hr = object->GetIDsOfNames(names, ids);
    return ids;
}

}  // namespace

TEST_F(KernComBase, NamesResolveAgainstTheCurrentInterfaceAndTheMarkerAnswers9999) {
    InterfacePtr<IInterface> adapter = AdapterOf(NewNotiz("a"));
    TKernAutoInterfacedObject* object = AutoObject(adapter);
    struct Case {
        std::vector<std::string> names;
        HRESULT hr;
        std::vector<int32_t> ids;
    };
    // The first name is a member, the following ones its parameters, numbered from 0. Case is
    // ignored. One unknown name makes the whole call fail, but the known ones still get their ids,
    // as in {6, -1}. Count belongs to the list interface and is therefore unknown here.
    const Case cases[] = {
        {{"Member"}, S_OK, {1}},
        {{"membercount"}, S_OK, {4}},
        {{"Eval", "EXPRESSION"}, S_OK, {6, 0}},
        {{"KernComMarker"}, S_OK, {9999}},
        {{"kerncommarker"}, S_OK, {9999}},
        {{"Count"}, DISP_E_UNKNOWNNAME, {-1}},
        {{"Eval", "nope"}, DISP_E_UNKNOWNNAME, {6, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[0]);
        HRESULT hr = S_OK;
        EXPECT_EQ(IdsOf(object, c.names, hr), c.ids);
        EXPECT_EQ(hr, c.hr);
    }
    TDispParams none;
    // Filled beforehand, so that a result written by the marker would show as a changed type.
    OleVariant result = OleVariant::I4(7);
    EXPECT_EQ(object->Invoke(kComMarkerDispId, DISPATCH_METHOD, none, &result, nullptr), S_OK);
    EXPECT_EQ(result.Vt, VT_I4);  // the marker method does nothing
    // The marker exists as a method only; reading it as a property finds nothing.
    EXPECT_EQ(object->Invoke(kComMarkerDispId, DISPATCH_PROPERTYGET, none, &result, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST_F(KernComBase, TypeInfoFollowsTheInterfaceLastQueriedThatTheLibraryDescribes) {
    InterfacePtr<IInterface> adapter = AdapterOf(NewNotiz("a"));
    TKernAutoInterfacedObject* object = AutoObject(adapter);
    const TTypeInfo* info = nullptr;
    EXPECT_EQ(object->GetTypeInfoCount(), 1);
    // With a count of 1 the only valid index is 0. The pointer stays null on a bad index.
    EXPECT_EQ(object->GetTypeInfo(1, info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    ASSERT_EQ(object->GetTypeInfo(0, info), S_OK);
    EXPECT_EQ(info->Name, "IXonObject");
    // Ids of other interfaces never change the current one.
    EXPECT_NE(object->QueryInterface(IID_IDispatch), nullptr);
    EXPECT_NE(object->QueryInterface(IID_IKernAdapter), nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IXonObjectList), nullptr);
    // IDispatch and IKernAdapter were answered and IXonObjectList was not; none of the three may
    // replace the interface that names and type info follow.
    EXPECT_EQ(object->CurrentInterfaceId(), IID_IXonObject);
    EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_IXonObject), S_OK);
    EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_IXonObjectList), S_FALSE);

    // Without an object behind it the adapter still reports one type info and S_OK, but hands out
    // null, overwriting the pointer left from above. A caller must therefore test the pointer and
    // not just the code.
    auto* bare = new TKernAutoInterfacedObject(nullptr, IID_IXonObject);
    InterfacePtr<IKernDispatch> keep(bare);
    EXPECT_EQ(bare->GetTypeInfoCount(), 1);
    EXPECT_EQ(bare->GetTypeInfo(0, info), S_OK);
    EXPECT_EQ(info, nullptr);
}

TEST_F(KernComBase, AFailureIsEUnexpectedWithItsMessageForTheCurrentInterface) {
    InterfacePtr<IInterface> adapter = AdapterOf(NewNotiz("a"));
    CallResult r = Get(adapter.get(), "IsObjectMember", {OleVariant::BStr("Nichts")});
    EXPECT_EQ(r.Hr, E_UNEXPECTED);
    EXPECT_EQ(r.Message, "TNotiz: No member named Nichts");
    // A failed call leaves no value behind.
    EXPECT_EQ(r.Value.Vt, VT_EMPTY);

    TKernAutoInterfacedObject* object = AutoObject(adapter);
    std::vector<int32_t> ids;
    ASSERT_EQ(object->GetIDsOfNames({"Eval"}, ids), S_OK);
    // Clears what the failed call before may have left, so that the info read below comes from
    // this Invoke.
    TakeErrorInfo();
    TDispParams params;
    params.Named = {{"expression", OleVariant::BStr("self.nichts")}};
    OleVariant result;
    EXPECT_EQ(object->Invoke(ids[0], DISPATCH_METHOD, params, &result, nullptr), E_UNEXPECTED);
    const TErrorInfo info = TakeErrorInfo().value_or(TErrorInfo{});
    EXPECT_EQ(info.Guid, IID_IXonObject);
    const std::string description = info.Description;
    // Only the start is compared: it names the member and its argument, and the evaluator's own
    // text follows.
    EXPECT_EQ(description.rfind("Exception in XonObjectAdapter.Eval(self.nichts): ", 0), 0u) << description;
}

TEST_F(KernComBase, ArgumentsAreCheckedAgainstTheDeclaredParameters) {
    InterfacePtr<IInterface> adapter = AdapterOf(NewNotiz("a"));
    TKernAutoInterfacedObject* object = AutoObject(adapter);
    struct Case {
        const char* what;
        int32_t dispId;
        uint16_t flags;
        TDispParams params;
        HRESULT hr;
    };
    // Each params value lists the positional arguments first, then the named ones. Id 4 is
    // MemberCount, which takes no argument, and id 6 is Eval, which needs one text. The last case
    // uses an id that exists, but not for a put.
    const Case cases[] = {
        {"too many", 4, DISPATCH_PROPERTYGET, {{OleVariant::I4(1)}, {}}, DISP_E_BADPARAMCOUNT},
        {"too few", 6, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
        {"unknown named", 6, DISPATCH_METHOD, {{}, {{"ausdruck", OleVariant::BStr("self")}}}, DISP_E_PARAMNOTFOUND},
        {"object for a text", 6, DISPATCH_METHOD, {{OleVariant::Dispatch(adapter)}, {}}, DISP_E_TYPEMISMATCH},
        {"text for an object", 13, DISPATCH_METHOD, {{OleVariant::BStr("x"), OleVariant::BStr("r")}, {}},
         DISP_E_TYPEMISMATCH},
        {"unknown id", 77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {"method id as a put", 6, DISPATCH_PROPERTYPUT, {{OleVariant::BStr("x")}, {}}, DISP_E_MEMBERNOTFOUND},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        OleVariant result;
        EXPECT_EQ(object->Invoke(c.dispId, c.flags, c.params, &result, nullptr), c.hr);
    }
}

TEST_F(KernComBase, APutByReferenceAloneIsPassedAsAPut) {
    TNotiz* notiz = NewNotiz("alt");
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    CallResult r = Call(adapter.get(), "Member", DISPATCH_PROPERTYPUTREF,
                        {OleVariant::BStr("Bezeichnung"), OleVariant::BStr("neu")});
    EXPECT_EQ(r.Hr, S_OK) << r.Message;
    // Read from the object itself, not through the adapter, to show that the value arrived.
    EXPECT_EQ(notiz->BezeichnungMember()->GetAsString(), "neu");
}

TEST(OleVariant, ConversionsToDeclaredTypesFollowLateBinding) {
    struct Case {
        const char* what;
        OleVariant value;
        TParamType type;
        bool ok;
        uint16_t vt;
        int64_t integer;
        std::string text;
    };
    // Some cases sit on a rule: 70000 does not fit 16 bits, 2.5 rounds to the even 2, and currency
    // counts in ten-thousandths, so -12.345 becomes -123450 and a fifth decimal is refused rather
    // than rounded. Empty converts to an empty text, while null converts to no number.
    const Case cases[] = {
        {"i2 to long", OleVariant::I2(2), TParamType::Long, true, VT_I4, 2, ""},
        {"i4 out of short", OleVariant::I4(70000), TParamType::Short, false, 0, 0, ""},
        {"text to long", OleVariant::BStr(" 12 "), TParamType::Long, true, VT_I4, 12, ""},
        {"no number", OleVariant::BStr("zwölf"), TParamType::Long, false, 0, 0, ""},
        {"half to even", OleVariant::R8(2.5), TParamType::Long, true, VT_I4, 2, ""},
        {"i8 beyond long", OleVariant::I8(int64_t{1} << 40), TParamType::Long, false, 0, 0, ""},
        {"text to currency", OleVariant::BStr("-12.345"), TParamType::Currency, true, VT_CY, -123450, ""},
        {"five decimals", OleVariant::BStr("1.23456"), TParamType::Currency, false, 0, 0, ""},
        {"currency to text", OleVariant::Cy(Currency::FromScaled(-5)), TParamType::BStr, true, VT_BSTR, 0, "-0.0005"},
        {"text to bool", OleVariant::BStr("TRUE"), TParamType::Bool, true, VT_BOOL, 1, ""},
        {"empty to text", OleVariant::Empty(), TParamType::BStr, true, VT_BSTR, 0, ""},
        {"object to text", OleVariant::Dispatch({}), TParamType::BStr, false, 0, 0, ""},
        {"null to long", OleVariant::Null(), TParamType::Long, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OleVariant out;
        ASSERT_EQ(ConvertToParamType(c.value, c.type, out), c.ok);
        // After a refused conversion the content of out is left open; only the refusal counts.
        if (!c.ok) continue;
        EXPECT_EQ(out.Vt, c.vt);
        // Texts arrive in Text; numbers, booleans and scaled currency arrive in Int.
        if (c.vt == VT_BSTR)
            EXPECT_EQ(out.Text, c.text);
        else
            EXPECT_EQ(out.Int, c.integer);
    }
}

TEST(OleVariant, CurrencyTextsReachBothEndsOfTheRangeAndNoFurther) {
    struct Case {
        const char* text;
        bool ok;
        int64_t scaled;
    };
    // The limits are those of a signed 64-bit number divided by 10000. The negative side reaches
    // one step further, so a parser that builds the positive number first and then negates it
    // would overflow at the minimum. The text ending in .58 means .5800, which is 8 steps above
    // .5808.
    const Case cases[] = {
        {"922337203685477.5807", true, std::numeric_limits<int64_t>::max()},
        {"922337203685477.5808", false, 0},
        {"-922337203685477.5808", true, std::numeric_limits<int64_t>::min()},
        {"-922337203685477.5809", false, 0},
        {"-922337203685477.58", true, std::numeric_limits<int64_t>::min() + 8},
        {"-922337203685478", false, 0},
        {"+922337203685477.5807", true, std::numeric_limits<int64_t>::max()},
        {"-0.0001", true, -1},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OleVariant out;
        ASSERT_EQ(ConvertToParamType(OleVariant::BStr(c.text), TParamType::Currency, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out.Int, c.scaled);
        }
    }
}

TEST_F(KernComBase, AnAdapterWhoseObjectWentAnswersAClearError) {
    // Freed while the adapter is registered: the adapter loses its object.
    TKernObjectList* first = TKernObjectList::CreateTypedList(space_->System(), TNotiz::StaticClass());
    // With false the adapter does not own the list, so the test deletes it itself.
    InterfacePtr<IInterface> adapter = ListInterfaceOf(first, false);
    delete first;
    CallResult r = Get(adapter.get(), "Count");
    EXPECT_EQ(r.Hr, E_UNEXPECTED);
    EXPECT_EQ(r.Message, "KernComAdapter: No or invalid adaptee.");

    // The registry freed before the object (as at shutdown, while clients
    // still hold adapters): the object cannot tell its adapter when it goes.
    TKernObjectList* second = TKernObjectList::CreateTypedList(space_->System(), TNotiz::StaticClass());
    InterfacePtr<IInterface> held = ListInterfaceOf(second, false);
    // The client's reference keeps the adapter alive although the registry is gone. The call after
    // the delete must still find out that the list no longer exists and not reach into freed
    // memory.
    KernAdapter::FreeAdapterList();
    delete second;
    r = Get(held.get(), "Count");
    EXPECT_EQ(r.Hr, E_UNEXPECTED);
    EXPECT_EQ(r.Message, "KernComAdapter: No or invalid adaptee.");
}

TEST_F(KernComBase, AComputedListGoesWithTheLastClientOfItsAdapter) {
    NewNotiz("a");
    NewNotiz("b");
    InterfacePtr<IInterface> adapter = AdapterOf(NewNotiz("c"));
    // No note has the text zzz, so the condition keeps all three, and the result is a new list
    // that nobody but its adapter holds.
    CallResult r = Get(adapter.get(), "Eval", {OleVariant::BStr("Notiz.allInstances->select(bezeichnung <> 'zzz')")});
    ASSERT_EQ(r.Hr, S_OK) << r.Message;
    auto* listAdapter = dynamic_cast<TKernComAdapter*>(r.Value.Disp.get());
    ASSERT_NE(listAdapter, nullptr);
    ASSERT_TRUE(listAdapter->OwnsAdaptee());
    // A plain pointer that does not keep the list alive; it may be used only until the result is
    // released below.
    auto* list = listAdapter->Adaptee();
    bool destroyed = false;
    TKernPassthroughSubscriber watcher;
    // Remembers the event once seen, since the list itself can no longer be asked after it is
    // destroyed.
    watcher.SetMethod([&](TObject*, int32_t event, int32_t) { destroyed = destroyed || event == EventDestroying; });
    static_cast<TKernElement*>(list)->AddEventSubscription(&watcher, EventDestroying, RequestReevaluate);
    EXPECT_EQ(Get(r.Value.Disp.get(), "Count").Value.Int, 3);
    // Drops the last reference to the list adapter, which takes the list it owns with it at once.
    r.Value = OleVariant::Empty();
    EXPECT_TRUE(destroyed);
    watcher.CancelAllSubscriptions();
}
