#pragma once
// TfrmUserEintrag: the detail form base of every entry (TUserEintrag). The
// detail forms of the business classes descend from it and fill
// tabStandard and pages of their own; the base adds what every entry has.
// Pages, in this order: "Standard", "Weitere Info" (tabZusatzfelder),
// "Stichworte" (tabStichworte), the pages a descendant makes in its
// constructor, then one page per link container of the entry.
// - "Weitere Info": the stamps (creation and change, by whom), the document
//   path (the effective path, green while the entry's own override is set;
//   typed text and the ellipsis, which needs the write right on
//   "xDokPfad", write through SetDokPfad; "Öffnen" runs CMDOPENDOKPFAD),
//   the folders that hold the entry (only with the setting
//   "ShowOrdnerList": "&Hinzufügen..." through the folder chooser,
//   "E&ntfernen" for the current row, both under the folder's link check
//   on "ordEintraege"), then one generated row per additional field of the
//   entry's class that shows (gui/business/core/UserEintragRules.h), bound
//   to the root handle with the value expression of its type, and
//   pnlCustomFields for a descendant's own controls. The rows and the
//   folders are evaluated from the first time the page is shown on.
// - "Stichworte": one group per keyword folder, check boxes (several
//   keywords) or a drop-down list (one keyword, with a remove button unless
//   the folder is inclusive), enabled with the write right on "ordner";
//   the page hides when no keyword folder is kept. Groups and their
//   controls are reused by position.
// - Link-container pages: element i of the entry's "containers" sits on
//   page (fixed-page count + i) and docks the list form the form provider
//   answers for the container's entry class in that container, rooted on
//   the container; its handles are on only while its page is shown. The
//   pages follow the list while the form is open; the page shown before
//   stays shown when it still exists.
// - The image rows' pop-up: "Bild laden...", "Bild speichern...", "Bild
//   löschen", enabled by the picture's state and rights.
// Main thread only.
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/GridDefColumns.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernHandles.h"
#include "gui/dialogs/FolderExplorer.h"
#include "gui/forms/frmQorKernSingle.h"

class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QScrollArea;

namespace kalmor {

class TKernEdit;
class TKernImage;
class TKernLabel;
class TKernObjectGrid;
class TOrdner;
class TUserEintrag;
class TZusatzfeldKlasse;

class TfrmUserEintrag : public TProvidedFrm<TfrmQorKernSingle> {
    KERN_CLASS(TfrmUserEintrag, TProvidedForm)
public:
    TfrmUserEintrag();
    ~TfrmUserEintrag() override;

    // ---- components
    QWidget* tabZusatzfelder;
    QWidget* tabStichworte;
    QWidget* pnlEigenschaften;
    TKernLabel* creationDateTime;
    TKernLabel* creator;
    TKernLabel* modifiedDateTime;
    TKernLabel* modifier;
    QWidget* pnlDokPfad;
    TKernEdit* edtDokPfad;
    QPushButton* btnOpenPath;
    QWidget* pnlInOrdnern;
    TKernObjectGrid* grdInOrdnern;
    QPushButton* btnAddToOrdner;
    QPushButton* btnRemoveFromOrdner;
    QScrollArea* pnlScroll;
    QWidget* pnlZusatzfelder;
    QWidget* pnlCustomFields;
    QScrollArea* pnlStichwortScroll;
    TxonListHandle hdlContainers;
    TxonKernControlAdapter ctaContainerTabs;
    TKernListHandle hdlInOrdnern;
    TKernAsStringRenderer rndOrdnerHierarchie;
    TKernAsStringRenderer rndDokPfad;
    TxonFolderExplorer dlgFolderExplorer;
    TxonKernPlaceableQueue queZusatzfelder;
    TxonKernPlaceableQueue queStichworte;
    TxonKernPlaceableQueue queValidHint;
    QMenu* popupImage;
    QAction* itmLoadImage;
    QAction* itmSaveImage;
    QAction* itmDeleteImage;

    // The choosers the handlers open (a test may answer): the folder chooser
    // with the extra button, the directory of the document path (preset in,
    // chosen out), and an image file to load or to save (folder and filter
    // in; empty: cancelled).
    using TChooseFolder = std::function<TKernObject*(QWidget* owner, TClass entryClass, QPushButton* extra)>;
    using TChooseDirectory = std::function<bool(QWidget* owner, std::string& directory)>;
    using TChooseImageFile = std::function<std::string(QWidget* owner, bool save, const std::string& folder,
                                                       const std::string& filter, const std::string& extension)>;
    static TChooseFolder& ChooseFolder();
    static TChooseDirectory& ChooseDirectory();
    static TChooseImageFile& ChooseImageFile();

    // The entry shown; nullptr when the root is no entry.
    TUserEintrag* GetEintrag();
    // Where the additional-field rows go.
    virtual QWidget* GetZusatzfelderPanel();
    // Left, width and top for a new control of the class below the lowest
    // one of exactly that class on the panel (all 0 when it has none): the
    // lowest one's left and width, its top plus the distance to the one
    // just above it (24 when it is the only one). The class is the C++ one,
    // also for controls without a meta-object of their own.
    struct TRowPlace {
        int Left = 0;
        int Width = 0;
        int Top = 0;
        bool operator==(const TRowPlace&) const = default;
    };
    static TRowPlace GetNextRowPlace(const std::type_info& controlClass, QWidget* panel);

    void StartQuickSearch(QObject* sender) override;
    // A key while the shown page docks an object form goes to that form;
    // true when it handled the key.
    bool FormShortCut(QKeyEvent* key);

    int ContainerTabCount() const { return containerTabs_; }
    // The rows generated for the additional fields, in order.
    std::vector<QWidget*> FieldPanels() const;
    // The object form docked on a page; nullptr for none.
    TfrmObjectBase* PageForm(QWidget* page) const;

    // ---- handlers
    void btnAddToOrdnerClick();
    void btnRemoveFromOrdnerClick();
    void edtDokPfadButtonClick();
    void btnOpenPathClick();
    void popupImagePopup(TKernImage* image);
    void itmLoadImageClick();
    void itmSaveImageClick();
    void itmDeleteImageClick();
    void chkStichwortClick(QWidget* box);
    void StichwortComboChange(QComboBox* combo);
    void btnStichwortRemoveClick(QWidget* button);

protected:
    void FormCreate() override;
    void PageControlChange(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Other keys: FormShortCut.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TFieldRow;

    void ctaContainerTabsItemInserted(int index);
    void ctaContainerTabsItemDeleted(int index);
    void ctaContainerTabsItemChanged(int index, const std::string& text, TKernElement* element);
    void ctaContainerTabsBeforeMakeUptodate();
    void ctaContainerTabsAfterMakeUptodate();
    void queZusatzfelderMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queStichworteMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queValidHintMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void BuildRow(TFieldRow& row, TZusatzfeldKlasse* definition);
    void FillKeywordGroup(QGroupBox* group, TOrdner* folder, TUserEintrag* entry, bool mayWrite, int& height,
                          TKernSubscriber* subscriber, bool resubscribe);
    void RunAuswahl(TKernElementHandle* handle, const std::string& expression, TZusatzfeldKlasse* definition);
    void RemoveObjectReference(TFieldRow& row);
    void FreeFieldRows();
    bool MayWriteOrdner(TUserEintrag* entry);

    std::vector<std::unique_ptr<TFieldRow>> fieldRows_;
    std::map<QWidget*, QPointer<TfrmObjectBase>> pageForms_;
    TSharedColumnRenderers renderers_;
    TKernAsStringRenderer rndUnreadable_;
    TKernAsStringRenderer rndStamp_;
    QPointer<QWidget> rememberedPage_;
    QPointer<QWidget> shownPage_;
    QPointer<TKernImage> popupControl_;
    int containerTabs_ = 0;
    bool fillingKeywords_ = false;
    bool forwarding_ = false;
    // The additional fields without a row for their names, logged once.
    std::set<std::string> loggedUnreadableNames_;
};

}  // namespace kalmor
