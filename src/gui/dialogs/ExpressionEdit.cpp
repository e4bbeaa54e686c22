/*
 * Lets the user write an OCL expression against a context type and hands the text back. A change
 * of the memo, typed or set by code, runs memExpressionChange, which has rules_ check the text,
 * shows the verdict and refills the list of entries. A double click in that list inserts text into
 * the memo and so starts the same round again. SetContext starts it by hand, and without a context
 * the round ends at once. EditOclExpression ties this together for callers: context, expression,
 * modal run, result.
 */
#include "gui/dialogs/ExpressionEdit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "foundation/TranslationManager.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "ocl/KernOcl.h"

namespace kalmor {

namespace {

constexpr int kHelpContext = 1201;
// Item data under this role holds the whole entry, since the visible text may lack its first part.
constexpr int kEntryRole = Qt::UserRole + 1;

QString Tr(const char* text) { return ToQString(Translate(text)); }

}  // namespace

QIcon TfrmExpressionEdit::KindImage(int index) {
    struct TImage {
        const char* letter;
        QColor colour;
    };
    // The position in the table is the index of the kind, so the order here and the bound in the
    // test below belong together.
    static const TImage images[] = {{"M", QColor(0x2e, 0x7d, 0x32)}, {"C", QColor(0x15, 0x65, 0xc0)},
                                    {"A", QColor(0xef, 0x6c, 0x00)}, {"E", QColor(0x6a, 0x1b, 0x9a)},
                                    {"O", QColor(0xc6, 0x28, 0x28)}};
    // An index outside the table yields a null icon, so such an entry is listed without a picture.
    if (index < 0 || index > 4) return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(images[index].colour);
    painter.setPen(Qt::NoPen);
    // The half pixel inset puts the edges at 0.5 and 15.5, inside the 16 pixel pixmap, so the
    // smoothed border is not cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, images[index].letter);
    return QIcon(pixmap);
}

// The member widgets start without a parent; the layouts hand them over to the dialog, which then
// deletes them.
TfrmExpressionEdit::TfrmExpressionEdit(QWidget* owner, TKernOcl& ocl)
    : QDialog(owner),
      rules_(ocl),
      lblContext_(new QLabel),
      memExpression_(new QPlainTextEdit),
      lblStatus1_(new QLabel),
      lblStatus2_(new QLabel),
      lstSelect_(new QListWidget),
      btnOK_(nullptr) {
    setObjectName("frmExpressionEdit");
    setWindowTitle(Tr("OCL Expression bearbeiten"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);

    auto* pnlTop = new QWidget;
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto* basis = new QLabel(Tr("Basistyp:"));
    lblContext_->setObjectName("lblContext");
    QFont bold = lblContext_->font();
    bold.setBold(true);
    lblContext_->setFont(bold);
    top->addWidget(basis);
    top->addWidget(lblContext_, 1);

    auto* pnlLeft = new QWidget;
    pnlLeft->setObjectName("pnlLeft");
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    memExpression_->setObjectName("memExpression");
    auto* pnlStatus = new QWidget;
    pnlStatus->setObjectName("pnlStatus");
    auto* status = new QVBoxLayout(pnlStatus);
    status->setContentsMargins(2, 2, 2, 2);
    lblStatus1_->setObjectName("lblStatus1");
    lblStatus2_->setObjectName("lblStatus2");
    lblStatus2_->setWordWrap(true);
    status->addWidget(lblStatus1_);
    status->addWidget(lblStatus2_);
    left->addWidget(new QLabel(Tr("Expression")));
    left->addWidget(memExpression_, 1);
    left->addWidget(pnlStatus);

    auto* pnlRight = new QWidget;
    pnlRight->setObjectName("pnlRight");
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    lstSelect_->setObjectName("lstSelect");
    lstSelect_->setMinimumWidth(240);
    right->addWidget(new QLabel(Tr("Verfügbare Felder:")));
    right->addWidget(lstSelect_, 1);

    auto* pnlBottom = new QDialogButtonBox;
    pnlBottom->setObjectName("pnlBottom");
    btnOK_ = pnlBottom->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
    btnOK_->setObjectName("btnOK");
    btnOK_->setDefault(true);
    pnlBottom->addButton(Tr("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(pnlBottom, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pnlBottom, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(pnlLeft, 3);
    middle->addWidget(pnlRight, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addLayout(middle, 1);
    layout->addWidget(pnlBottom);

    // Connected once btnOK_ exists, because a change can lead to ShowCheck, which uses that
    // button.
    connect(memExpression_, &QPlainTextEdit::textChanged, this, [this] { memExpressionChange(); });
    connect(lstSelect_, &QListWidget::itemDoubleClicked, this, [this] { lstSelectDblClick(); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] {
        if (ApplicationHelp()) ApplicationHelp()(kHelpContext);
    });
    resize(720, 420);
    memExpression_->setFocus();
    SetContext(nullptr);
}

void TfrmExpressionEdit::SetContext(TKernValueTypeInfo* context) {
    rules_.SetContext(context);
    lblContext_->setText(ToQString(rules_.ContextText()));
    // memExpressionChange returns at once without a context, so the old status texts have to go
    // here.
    if (context == nullptr) {
        lblStatus1_->clear();
        lblStatus2_->clear();
    }
    // A new context emits no textChanged, so the present text is checked again by hand.
    memExpressionChange();
}

// setPlainText emits textChanged, which runs the check, and leaves the cursor at the start, hence
// the move.
void TfrmExpressionEdit::SetExpression(const std::string& expression) {
    memExpression_->setPlainText(ToQString(expression));
    memExpression_->moveCursor(QTextCursor::End);
}

std::string TfrmExpressionEdit::Expression() const { return FromQString(memExpression_->toPlainText()); }

void TfrmExpressionEdit::ShowCheck(const TExpressionCheck& check) {
    btnOK_->setEnabled(check.OkEnabled);
    lblStatus1_->setText(ToQString(check.Status1));
    lblStatus2_->setText(ToQString(check.Status2));
}

void TfrmExpressionEdit::memExpressionChange() {
    if (rules_.GetContext() == nullptr) return;
    // Deletes the old items, so no item pointer may be kept across a change of the text.
    lstSelect_->clear();
    const std::string text = Expression();
    ShowCheck(rules_.Check(text));
    for (const std::string& entry : rules_.Entries(text)) {
        // What follows the first separator is shown: "A | B | C" has it at 1, so the text from 4
        // on, "B | C", appears. An entry without a separator is shown whole.
        const size_t bar = entry.find(" | ");
        auto* item = new QListWidgetItem(KindImage(TExpressionEditRules::ImageIndex(entry)),
                                         ToQString(bar == std::string::npos ? entry : entry.substr(bar + 3)));
        item->setData(kEntryRole, ToQString(entry));
        lstSelect_->addItem(item);
    }
}

void TfrmExpressionEdit::lstSelectDblClick() {
    if (rules_.GetContext() == nullptr || lstSelect_->count() == 0) return;
    // Row 0 stands in when nothing is selected, so currentItem() is not null below.
    if (lstSelect_->currentItem() == nullptr) lstSelect_->setCurrentRow(0);
    // Copied out before the insertion, which changes the memo, refills the list and deletes this
    // item.
    const std::string entry = FromQString(lstSelect_->currentItem()->data(kEntryRole).toString());
    // The last line is the end of the text.
    memExpression_->moveCursor(QTextCursor::End);
    memExpression_->insertPlainText(ToQString(TExpressionEditRules::InsertText(entry)));
}

void EditOclExpression(TKernValueTypeInfo* context, const std::string& expression, QWidget* owner,
                       std::string& result, TKernOcl* ocl) {
    // Declared before the editor and so destroyed after it, because the editor's rules are built
    // on this object.
    std::unique_ptr<TKernOcl> own;
    if (ocl == nullptr) {
        own = std::make_unique<TKernOcl>();
        ocl = own.get();
    }
    TfrmExpressionEdit editor(owner, *ocl);
    editor.SetContext(context);
    editor.SetExpression(expression);
    // Closing the window counts as cancelling. Both branches yield a fresh string, so result may
    // be the same variable as expression.
    result = editor.exec() == QDialog::Accepted ? editor.Expression() : expression;
}

}  // namespace kalmor
