/*
 * Builds an object space of cards that can contain each other and runs a display queue on the
 * fixture's loop. A test creates cards, lets Pass run the posted work and finds the messages of
 * failed passes in errors. The queue is set up after the model is open and is taken down before
 * the object space.
 */
#include "testing/binding/PictureSpace.h"

#include "binding/KernDisplayQueue.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

namespace {

// The first flag after an attribute's type allows null: TRUE for "Aktiv", FALSE for "Pflicht".
// Both roles of the association end at "Karte", so cards form a tree, with "Ober" single and
// "Teile" multiple.
const char* const kPictureModel = R"(VERSION 16
( Model "Bildmodell" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Karte" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE TRUE FALSE FALSE 40 "<Name>" "<default>" )
    ( Attribute "Notiz" "<Name>" "String" TRUE TRUE FALSE FALSE 2000 "<Name>" "<default>" )
    ( Attribute "Html" "<Name>" "String" TRUE TRUE FALSE FALSE 8000 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Pflicht" "<Name>" "Boolean" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Foto" "<Name>" "Blob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Scan" "<Name>" "BlobImageBMP" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Beleg" "<Name>" "BlobImageJPEG" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations
  ( Association "Gliederung" "<NONE>" FALSE FALSE
   ( Roles
    ( Role "Ober" "<Name>" FALSE TRUE FALSE "Karte" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Teile" "<Name>" TRUE TRUE FALSE "Karte" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

}  // namespace

void PictureSpace::SetUp() {
    AttributeSpace::SetUp();
    TKernOcl::RegisterAsSystemEvaluator();
    Open(kPictureModel, false);
    SetQueuePosterFactory(&loop);
    CreateQueueLists();
    SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors.push_back(error.what()); });
}

void PictureSpace::TearDown() {
    FreeQueueLists();
    SetQueueErrorHandler(nullptr);
    SetQueuePosterFactory(nullptr);
    AttributeSpace::TearDown();
}

TKernObject* PictureSpace::NewKarte(const std::string& name, TKernObject* ober) {
    TKernObject* karte = New("Karte");
    Member<TBAString>(karte, "name")->SetAsString(name);
    // Linking through the parent's "teile" also gives the card its "ober", the other end of the
    // same association. The cast is unchecked, so the parent has to be a Karte.
    if (ober) static_cast<TKernMultiLink*>(ober->MemberByName("teile"))->AddKernObject(karte);
    return karte;
}

void PictureSpace::Pass() {
    loop.RunPending();
    // Stops after five further rounds even when passes still post new ones.
    for (int round = 0; round < 5 && loop.HasPending(); ++round) loop.RunPending();
}

}  // namespace kalmor::test
