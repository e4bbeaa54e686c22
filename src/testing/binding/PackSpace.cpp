/*
 * Builds an object space from a model text and runs a display queue on the fixture's loop. The
 * evaluator is registered and the model opened before the two languages are added, since they are
 * objects of the model's "Language" class. Errors of a pass are collected as plain messages, so a
 * test can check that none came up. Teardown frees the queue's lists before it takes away the
 * handler and the poster factory.
 */
#include "testing/binding/PackSpace.h"

#include "binding/KernDisplayQueue.h"
#include "kern/KernAttributes.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

namespace {

const char* const kPackModel = R"(VERSION 16
( Model "Packmodell" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Posten" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Kurz" "<Name>" "String" TRUE TRUE FALSE FALSE 30 "<Name>" "<default>" )
    ( Attribute "Farbe" "<Name>" "String" TRUE TRUE FALSE FALSE 40 "<Name>" "<default>" )
    ( Attribute "Zahl" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Faktor" "<Name>" "Float" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Titel" "<Name>" "MLString" TRUE TRUE FALSE FALSE 255 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Language" "<Name>" 0 41 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "IntValue" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "LanguageName" "<Name>" "String" FALSE TRUE FALSE FALSE 10 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations ) )
)";

}  // namespace

void PackSpace::SetUp() {
    AttributeSpace::SetUp();
    TKernOcl::RegisterAsSystemEvaluator();
    Open(kPackModel);
    AddLanguage(0, "DE");
    AddLanguage(1, "FR");
    SetQueuePosterFactory(&loop);
    CreateQueueLists();
    SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors.push_back(error.what()); });
}

void PackSpace::TearDown() {
    FreeQueueLists();
    SetQueueErrorHandler(nullptr);
    SetQueuePosterFactory(nullptr);
    AttributeSpace::TearDown();
}

TKernObject* PackSpace::NewPosten(const std::string& kurz) {
    TKernObject* posten = New("Posten");
    // The model declares "Kurz", but a member is addressed with a small first letter.
    Member<TBAString>(posten, "kurz")->SetAsString(kurz);
    return posten;
}

void PackSpace::Pass() {
    loop.RunPending();
    // The five rounds are a limit, not a promise: passes that post again each time leave work
    // pending.
    for (int round = 0; round < 5 && loop.HasPending(); ++round) loop.RunPending();
}

}  // namespace kalmor::test
