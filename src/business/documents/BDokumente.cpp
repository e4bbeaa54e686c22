// Documents (files and paper records) linked to entries with their master
// entry, notes, comment links, text blocks, report definitions with their
// Word templates, and the link types that show documents and notes under
// every entry.
//
// BDokumente.cpp holds the bodies of documents, notes, comment links, text blocks, report
// definitions and the document and note link types. business/common/DocStore.h is the document
// store: a loaded document-store extension (DocStore::SetExtension) tests and opens documents,
// else the local file system and the desktop's opener, which gets the absolute path as its only
// argument (no shell). business/common/ReportsInterface.h is where the reports register their
// report manager; until then internal report definitions are not shown.
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BUserEintrag.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/documents/BDokumente.h"
#include "business/common/DocStore.h"
#include "business/common/ObjectValues.h"
#include "business/common/ReportsInterface.h"
#include "business/common/glbProjekt.h"
#include "business/links/LinkRoles.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace dokumente {

std::string EffectivePath(TUserEintrag* entry, TxonString* pfad, TKernSubscriber* subscriber) {
    Subscribe(pfad, subscriber, RequestReevaluate);
    const std::string text = pfad->GetAsString();
    if (IsAbsolutePath(text) || text.empty()) return text;
    Subscribe(entry->DokPfadMember(), subscriber, RequestReevaluate);
    return IncludeTrailingBackslashText(entry->DokPfadMember()->GetAsString()) + StripLeadingBackslashes(text);
}

// The file dates are those of the file itself only for a desktop program
// without document store that finds the file.
bool UsesFileDates(TxonString* effPfad, TKernSubscriber* subscriber) {
    if (glbProjekt::IsServerMode() || DocStore::IsActive()) return false;
    Subscribe(effPfad, subscriber, RequestReevaluate);
    const std::string path = effPfad->GetAsString();
    return !path.empty() && DocStore::CheckFileExists(path);
}

void OpenDocument(TKernObject* entry, const std::string& path) {
    if (!DocStore::CheckFileExists(path))
        throw ExonBusinessRuleError(entry, "Execute", nullptr, Format(Translate("Datei %s nicht gefunden."), {path}));
    DocStore::OpenFile(path, false);
}

std::string RelativeToFolder(const std::string& value, const std::string& folder) {
    const std::string base = dokpfad::Normalize(folder);
    if (!dokpfad::IsAbsolute(base) || !dokpfad::IsAbsolute(value)) return std::string();
    const std::string relative = dokpfad::RelativeTo(dokpfad::Normalize(value), base);
    // Only ".." alone or "../" at the very start means leaving the folder, so a file whose name
    // merely begins with two dots, such as ..x, still counts as inside.
    if (relative.empty() || dokpfad::IsAbsolute(relative) || relative == ".." || relative.rfind("../", 0) == 0)
        return std::string();
    return relative;
}

}  // namespace dokumente

using dokumente::UsesFileDates;

// Finds the entry whose folder a document or note uses: a document's master entry, else its first
// linked entry, and for a note the entry it is about. Any other class gives null. The links ask
// for a resubscribe because a new target means another holder to watch.
TUserEintrag* DokPfadHolderOf(TUserEintrag* entry, TKernSubscriber* subscriber) {
    TUserEintrag* holder = nullptr;
    if (auto* dok = dynamic_cast<TDokument*>(entry)) {
        Subscribe(dok->masterEintragMember(), subscriber, RequestResubscribe);
        holder = dok->masterEintragObject();
        if (!holder) {
            TKernMultiLink* eintraege = dok->EintraegeMember();
            Subscribe(eintraege, subscriber, RequestResubscribe);
            if (eintraege->Count() > 0) holder = static_cast<TUserEintrag*>(eintraege->GetKernObject(0));
        }
    } else if (auto* note = dynamic_cast<TNotiz*>(entry)) {
        Subscribe(note->EintragMember(), subscriber, RequestResubscribe);
        holder = note->EintragObject();
    }
    // A document linked to itself has a folder of its own.
    return holder == entry ? nullptr : holder;
}

// ---------------------------------------------------------------- TDokument

int32_t TDokument::GetClassIconIndex() { return 19; }

// Keeps the master entry among the document's entries. With entries A and B and master A, removing
// A makes B the master. In the other direction, a master from outside the list is added to it. An
// emptied list leaves the master alone.
void TDokument::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    TKernMultiLink* eintraege = EintraegeMember();
    if (Sender == eintraege) {
        TUserEintrag* master = masterEintragObject();
        if ((!master || !eintraege->Includes(master)) && eintraege->Count() > 0)
            masterEintragMember()->SetKernObject(eintraege->GetKernObject(0));
    } else if (Sender == masterEintragMember()) {
        TUserEintrag* master = masterEintragObject();
        if (master && !eintraege->Includes(master)) {
            // Adding the master changes the list as well, and that change should not come back as
            // one to react to. The suppression object covers the addition and ends with this
            // block.
            TMemberChangedSuppression suppressed;
            eintraege->AddKernObject(master);
        }
    }
}

// The source depends on the concrete class: a paper document has a date of its own, a file
// document takes the file's date or else the record's, and any other document has none. A source
// is subscribed only when it is the one in use.
void TDokument::DeriveGeaendert(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? GeaendertSubscriber_.get() : nullptr;
    if (auto* paper = dynamic_cast<TPaperDok*>(this)) {
        Subscribe(paper->AenderungMember(), s, RequestReevaluate);
        GeaendertMember()->Assign(paper->AenderungMember());
    } else if (auto* file = dynamic_cast<TFileDok*>(this); file && UsesFileDates(file->EffPfadMember(), s)) {
        GeaendertMember()->SetAsDateTime(FileModifiedTime(file->EffPfadMember()->GetAsString()));
    } else if (file) {
        Subscribe(ModifiedDateTimeMember(), s, RequestReevaluate);
        GeaendertMember()->Assign(ModifiedDateTimeMember());
    } else {
        GeaendertMember()->SetToNull();
    }
}

// Follows DeriveGeaendert branch by branch with the creation dates, so a change to the choice of
// source belongs in both.
void TDokument::DeriveErstellt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ErstelltSubscriber_.get() : nullptr;
    if (auto* paper = dynamic_cast<TPaperDok*>(this)) {
        Subscribe(paper->ErstellungMember(), s, RequestReevaluate);
        ErstelltMember()->Assign(paper->ErstellungMember());
    } else if (auto* file = dynamic_cast<TFileDok*>(this); file && UsesFileDates(file->EffPfadMember(), s)) {
        ErstelltMember()->SetAsDateTime(FileCreatedTime(file->EffPfadMember()->GetAsString()));
    } else if (file) {
        Subscribe(CreationDateTimeMember(), s, RequestReevaluate);
        ErstelltMember()->Assign(CreationDateTimeMember());
    } else {
        ErstelltMember()->SetToNull();
    }
}

void TDokument::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&, bool& result) {
    result = true;
}

bool TDokument::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ------------------------------------------------------------------ TFileDok

void TFileDok::DeriveEffPfad(TKernElement*, bool subscribe) {
    EffPfadMember()->SetAsString(dokumente::EffectivePath(this, PfadMember(), subscribe ? EffPfadSubscriber_.get() : nullptr));
}

void TFileDok::SetPfad(const std::string& value) {
    // A file inside the document folder is kept relative to it; anything
    // else (another folder, another drive, a relative path) as given.
    const std::string relative = dokumente::RelativeToFolder(value, DokPfadMember()->GetAsString());
    // The relative form lets a document move along with its folder, because EffectivePath joins it
    // to whatever the folder is at that time.
    PfadMember()->SetAsString(relative.empty() ? value : relative);
}

void TFileDok::Execute() { dokumente::OpenDocument(this, EffPfadMember()->GetAsString()); }

std::string TFileDok::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    const std::string betreff = BetreffMember()->GetAsString();
    return betreff.empty() ? PfadMember()->GetAsString() : betreff;
}

// Both members are watched although only one is shown, since emptying the subject brings up the
// path.
void TFileDok::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(BetreffMember(), subscriber, requestedEvent);
    Subscribe(PfadMember(), subscriber, requestedEvent);
}

void TFileDok::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                               int32_t reqEvent) {
    TDokument::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    cmdList.push_back("CMDOPENFILEDOK");
    cmdList.push_back("CMDOPENDOKPFAD");
}

bool TFileDok::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    if (!TDokument::CheckIsValid(Messages, Subscriber, Resubscribe)) return false;
    // The local file is not looked for on a server, with a document store, or when the setting is
    // off. An empty path gets no exemption as it does for activities; it goes to the file test
    // like any other.
    if (glbProjekt::IsServerMode() || DocStore::IsActive()) return true;
    if (!AdrBoolSetting("DoCheckFileDokExists", Subscriber)) return true;
    Subscribe(EffPfadMember(), Subscriber, RequestReevaluate);
    if (DocStore::CheckFileExists(EffPfadMember()->GetAsString())) return true;
    Messages.push_back("File nicht vorhanden.");
    return false;
}

// ----------------------------------------------------------------- TPaperDok

std::string TPaperDok::GetStringRepresentation(int32_t representation) {
    // StringRepOrMember and SubscribeToStringRepOrMember form a pair and have to name the same
    // member; otherwise the display would watch a member it does not show. Notes, comment links
    // and reports use the same pair.
    return StringRepOrMember(this, representation, BetreffMember());
}

void TPaperDok::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BetreffMember());
}

void TPaperDok::InitializeNew() {
    TDokument::InitializeNew();
    // Both dates start with the record's creation time. They are members of their own, and
    // DeriveErstellt and DeriveGeaendert take a paper document's dates from them.
    ErstellungMember()->Assign(CreationDateTimeMember());
    AenderungMember()->Assign(CreationDateTimeMember());
    AuflageMember()->SetToNull();
    JahrMember()->SetToNull();
}

// -------------------------------------------------------------------- TNotiz

int32_t TNotiz::GetClassIconIndex() { return 18; }

std::string TNotiz::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TNotiz::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

void TNotiz::InitFromContext(TQorSession* session, TKernObjectList* context) {
    TUserEintrag::InitFromContext(session, context);
    // Without a session no author is set by this step, and DoCheckRight treats a note without an
    // author as open to everyone.
    if (session) SetBenutzerObject(session->LoginObject());
}

Variant TNotiz::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                            const std::string& membername, TKernObject* instance) {
    // The base class value remains the answer for other members, without a context, and when the
    // context holds no suitable entry.
    Variant value = TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    if (!context || text::UpperCase(membername) != "EINTRAG") return value;
    // The note is about the entry it was made from.
    for (int i = 0; i < context->Count(); ++i) {
        TKernObject* object = context->GetKernObject(i);
        // The new note may be in the context itself and must not become its own subject. The first
        // other entry wins.
        if (object != instance && dynamic_cast<TUserEintrag*>(object)) return ObjectToVariant(object);
    }
    return value;
}

void TNotiz::InitializeNew() {
    TUserEintrag::InitializeNew();
    TextMember()->SetToNull();
    DatumMember()->Assign(CreationDateTimeMember());
}

void TNotiz::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                          TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The base class answers first, and the code below can only add the right: for the author, or
    // for everyone if the note has no author. The author link is subscribed because a new author
    // changes the answer.
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    Subscribe(BenutzerMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* author = BenutzerObject();
    if (!author || author == CurrentLogin()) result = true;
}

bool TNotiz::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ------------------------------------------------------------ TKommentarLink

int32_t TKommentarLink::GetClassIconIndex() { return 16; }

std::string TKommentarLink::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TKommentarLink::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

void TKommentarLink::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber* subscriber,
                                  bool&, bool& result) {
    // Reading is open to everyone; any other right, like creating a link below, takes the folder
    // links right of the current login. For a read request the second test is skipped together
    // with its subscription, as that answer cannot change.
    result = right == kRightRead || UserHolds(CurrentLogin(), kRightFolderLinksUser, subscriber, RequestReevaluate);
}

bool TKommentarLink::DoCheckCreate(TQorSession*, TKernSubscriber* subscriber, bool&) {
    return UserHolds(CurrentLogin(), kRightFolderLinksUser, subscriber, RequestReevaluate);
}

// ------------------------------------------------------------- TTextbaustein

int32_t TTextbaustein::GetClassIconIndex() { return 19; }

std::string TTextbaustein::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TTextbaustein::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (!xonSubscribeToStringRep(subscriber, requestedEvent)) Subscribe(BezeichnungMember(), subscriber, RequestReevaluate);
}

void TTextbaustein::InitializeNew() {
    TUserEintrag::InitializeNew();
    TextMember()->SetToNull();
    aktivMember()->SetAsBoolean(true);
    SetautorObject(CurrentLogin());
}

bool TTextbaustein::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ----------------------------------------------------------- report classes

int32_t TBerichtIntern::GetClassIconIndex() { return 37; }
int32_t TBerichtWord::GetClassIconIndex() { return 22; }

std::string TBericht::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BerichtNameMember());
}

void TBericht::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BerichtNameMember());
}

void TBericht::InitializeNew() {
    TUserEintrag::InitializeNew();
    SingleReportMember()->SetAsBoolean(true);
    DefaultLinkToRootMember()->SetAsBoolean(true);
    AktivMember()->SetAsBoolean(true);
    TranslateFlagMember()->SetAsBoolean(true);
}

bool TBerichtIntern::CheckObjectVisible() {
    try {
        // An exception counts as "not available", so a failing report manager hides the report and
        // the caller carries on.
        return ReportsInterface::ReportManager().IsReportAvailable(this);
    } catch (const std::exception&) {
        return false;
    }
}

void TBerichtRb::InitializeNew() {
    // The base call has to come first, since it switches the translation flag on and this class
    // switches it off again.
    TBerichtIntern::InitializeNew();
    reportDefMember()->SetToNull();
    TranslateFlagMember()->SetAsBoolean(false);
}

void TBerichtWord::InitializeNew() {
    TBericht::InitializeNew();
    SavePfadMember()->SetAsString("%dokpfad%");
    // A new Word report starts with one template document, set to the current language if there is
    // one. The cast is unchecked and relies on this expression name creating a TBerichtWordDoc, so
    // the name and the type have to be changed together.
    auto* doc = static_cast<TBerichtWordDoc*>(GetKernSystem()->CreateNewObjectByExpressionName("BerichtWordDoc"));
    if (TBALanguage* current = CurrentLanguageAttribute(GetKernSystem())) doc->SpracheMember()->Assign(current);
    doc->SaveNameMember()->SetAsString("%ocltype.name%");
    DocsMember()->AddKernObject(doc);
}

void TBerichtWord::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBericht::QorMemberChanged(Session, Sender);
    // Switching the server flag off puts the output format back to 0; switching it on leaves the
    // format as it is.
    if (Sender == IsServerReportMember() && !IsServerReportMember()->GetAsBoolean()) OutputFormatMember()->SetAsInteger(0);
}

// Deletes the template documents together with the report. The loop runs backwards because Remove
// shortens the list, and each document is detached before it is deleted, so the report keeps no
// link to a deleted object. The base class deletes the report itself last, after its documents are
// gone.
void TBerichtWord::DoDeleteImpl() {
    TKernMultiLink* docs = DocsMember();
    for (int i = docs->Count() - 1; i >= 0; --i) {
        auto* doc = static_cast<TBerichtWordDoc*>(docs->GetKernObject(i));
        if (!doc) continue;
        docs->Remove(doc);
        doc->DoDelete();
    }
    TBericht::DoDeleteImpl();
}

bool TBerichtWord::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) {
    IsFinal = true;
    return true;
}

std::string TBerichtWordDoc::GetStringRepresentation(int32_t) { return DocPfadMember()->GetAsString(); }

void TBerichtWordDoc::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(DocPfadMember(), subscriber, requestedEvent);
}

TKernObject* TBerichtWordDoc::ModifOwner() { return BerichtObject(); }

void TBerichtWordDoc::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                   TKernSubscriber* subscriber, bool&, bool& result) {
    // The rights on a template document are those on its report, asked with the same right and
    // member name. A document not attached to a report is open to everyone;
    // TBerichtWord::InitializeNew fills in its first document in that state.
    TBerichtWord* bericht = BerichtObject();
    result = bericht ? bericht->CheckRight(session, right, memberName, subscriber) : true;
}

// ------------------------------------------------------------- link types

void TUserEintragDokumentLinkTyp::InitializeRollen() {
    // Describes the link from both ends. The first role is what an entry shows: a container of
    // documents in which new ones can be created. The second leads back from a document to its
    // entries, with no container and no way to create an entry from there. Icon 19 is the same as
    // the class icon of TDokument.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Dokumente", .EintraegeExp = "dokumente", .TargetClassName = "Dokument",
                     .LinkPartnerExp = "", .CanCreateTarget = true, .ShowContainer = true, .PersistentIcon = 19,
                     .OrderIdx = 2100},
                    {.Bezeichnung = "Eintraege", .EintraegeExp = "eintraege", .TargetClassName = "UserEintrag",
                     .LinkPartnerExp = "", .CanCreateTarget = false, .ShowContainer = false, .PersistentIcon = -1});
}

// Has the same two ends as the document link, but the way back leads to a single "eintrag", as a
// note is about one entry. The notes role also names its container class, and its icon 18 matches
// the class icon of TNotiz.
void TUserEintragNotizLinkTyp::InitializeRollen() {
    SetWrapperRoles(this,
                    {.Bezeichnung = "Notizen", .EintraegeExp = "notizen", .TargetClassName = "Notiz",
                     .LinkPartnerExp = "", .ContainerClassName = "WrapperLinkContainer", .CanCreateTarget = true,
                     .PersistentIcon = 18, .OrderIdx = 2000},
                    {.Bezeichnung = "Eintrag", .EintraegeExp = "eintrag", .TargetClassName = "UserEintrag",
                     .LinkPartnerExp = "", .CanCreateTarget = false, .ShowContainer = false, .PersistentIcon = -1});
}

}  // namespace kalmor
