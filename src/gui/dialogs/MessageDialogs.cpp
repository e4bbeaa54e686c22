/*
 * Runs the message boxes and the one-line text prompt. The message dialogs turn their settings
 * into a TSpec, from which TMessageForm measures and places its widgets by hand, without a layout.
 * What travels back is a button index: the custom dialog answers it as it is, the message dialog
 * maps it to a modal result, and ShowMessageBox maps that on to a TMsgAnswer. The index has a
 * meaning only relative to the button list from KindsOf, so the settings must stay the same
 * between building a form and evaluating its answer.
 */
#include "gui/dialogs/MessageDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/dbmQorU.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// Ties a button to its caption before translation and to its modal result. Lists of buttons hold
// pointers into the constant table below, which stay valid for the whole run.
struct TButtonKind {
    TMsgDlgBtn Button;
    const char* Caption;
    int Result;  // mrNone for the help button
};

// The button row's order and captions.
const TButtonKind kButtonKinds[] = {
    {TMsgDlgBtn::mbYes, "&Ja", mrYes},
    {TMsgDlgBtn::mbNo, "&Nein", mrNo},
    {TMsgDlgBtn::mbOK, "OK", mrOk},
    {TMsgDlgBtn::mbCancel, "Abbrechen", mrCancel},
    {TMsgDlgBtn::mbAbort, "&Abbrechen", mrAbort},
    {TMsgDlgBtn::mbRetry, "&Wiederholen", mrRetry},
    {TMsgDlgBtn::mbIgnore, "&Ignorieren", mrIgnore},
    {TMsgDlgBtn::mbAll, "&Alle", mrAll},
    {TMsgDlgBtn::mbNoToAll, "N&ein für alle", mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, "Ja für &alle", mrYesToAll},
    {TMsgDlgBtn::mbHelp, "&Hilfe", mrNone},
};

// Yields the buttons in display order; a position in this list is the button index used everywhere
// else. A given order wins and the set is then ignored, so a button named twice in it appears
// twice.
std::vector<const TButtonKind*> KindsOf(const TMsgDlgButtons& buttons, const std::vector<TMsgDlgBtn>& order) {
    std::vector<const TButtonKind*> kinds;
    if (!order.empty()) {
        for (TMsgDlgBtn button : order)
            for (const TButtonKind& kind : kButtonKinds)
                if (kind.Button == button) kinds.push_back(&kind);
        return kinds;
    }
    // Walking the table, not the set, makes the table decide the order of the row.
    for (const TButtonKind& kind : kButtonKinds)
        if (buttons.count(kind.Button)) kinds.push_back(&kind);
    return kinds;
}

// The outer loop runs over the preferences, so preference beats position: for Yes, No, Cancel and
// the preference Cancel before No the answer is 2, not 1. Without a match it is -1.
int IndexOf(const std::vector<const TButtonKind*>& kinds, std::initializer_list<TMsgDlgBtn> preferred) {
    for (TMsgDlgBtn button : preferred)
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i]->Button == button) return static_cast<int>(i);
    return -1;
}

QStyle::StandardPixmap IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtCustom: break;
    }
    // Only a placeholder for mtCustom; the form asks for no icon with that type.
    return QStyle::SP_CustomBase;
}

std::string TypeCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return Translate("Warnung");
    case TMsgDlgType::mtError: return Translate("Fehler");
    case TMsgDlgType::mtInformation: return Translate("Information");
    case TMsgDlgType::mtConfirmation: return Translate("Bestätigen");
    case TMsgDlgType::mtCustom: break;
    }
    return GetTranslatedAppTitle();
}

// The characters of a message's longest line, counted in average widths.
constexpr int kLineCharacters = 50;

// Falls back from the widget's screen to the primary one, and to a fixed rectangle when there is
// no screen at all, so the callers can calculate without a check.
QRect ScreenRect(const QWidget* widget) {
    QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// Returns a reference to the one stored function, so assigning to the result replaces the help for
// all forms. The initial one does nothing while there is no data module.
std::function<void(int)>& ApplicationHelp() {
    static std::function<void(int)> help = [](int) {
        if (TdbmQOR* module = dbmQOR()) module->HelpRequested();
    };
    return help;
}

// Multiplies in 64 bits, so the product of two ints cannot overflow, then rounds the magnitude and
// restores the sign. For -5 * 1 / 2 that is (5 + 1) / 2 = 3, answered as -3. A zero divisor
// answers -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long quotient = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -quotient : quotient);
}

// ---------------------------------------------------------------- the form

TMessageForm::TMessageForm(QWidget* parent, const TSpec& spec)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      spec_(spec) {
    setObjectName("MessageForm");
    // Must precede the measuring below, as every size derives from this font.
    setFont(QApplication::font("QMessageBox"));
    setWindowTitle(ToQString(spec.Caption));
    const QFontMetrics metrics(font());
    const int averageWidth =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    const int unitHeight = metrics.height();
    TMessageMetrics& m = metrics_;
    // Horizontal units are a quarter of the average character width, vertical ones an eighth of
    // the font height. With 7 and 16 pixels, HorzMargin is 14, VertMargin 16, HorzSpacing 17.5
    // rounded to 18, and ButtonWidth 87.5 rounded to 88.
    m.HorzMargin = MulDiv(8, averageWidth, 4);
    m.VertMargin = MulDiv(8, unitHeight, 8);
    m.HorzSpacing = MulDiv(10, averageWidth, 4);
    m.VertSpacing = MulDiv(10, unitHeight, 8);
    m.ButtonWidth = MulDiv(50, averageWidth, 4);
    m.ButtonHeight = MulDiv(14, unitHeight, 8);
    m.ButtonSpacing = MulDiv(4, averageWidth, 4);
    // The widest caption + 8, and never less than the style's button needs
    // for it (its frame is wider than 4 pixels a side).
    for (const std::string& caption : spec.Buttons) {
        const int width = metrics.horizontalAdvance(QString(ToQString(caption)).remove('&')) + 8;
        // A button that is never shown, made only to ask the style for its size. The maximum is
        // carried through the loop, so all buttons share the widest width.
        QPushButton probe(ToQString(caption));
        probe.setFont(font());
        m.ButtonWidth = std::max({m.ButtonWidth, width, probe.sizeHint().width()});
    }

    // Lines of at most about fifty characters (and half the screen), so that
    // a sentence makes a box of its size, not a band across the screen.
    const int textFlags = Qt::TextWordWrap | Qt::TextExpandTabs;
    const int lineWidth = std::min(ScreenRect(parent).width() / 2, kLineCharacters * averageWidth);
    // Only the width limits the text; the height of 0 is exceeded as lines wrap. The result is the
    // space really used, so a short message gives a narrow box.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, lineWidth, 0), textFlags, ToQString(spec.Message));
    const bool withIcon = spec.Type != TMsgDlgType::mtCustom;
    const int iconSpace = withIcon ? 32 + m.HorzSpacing : 0;
    const int contentWidth = iconSpace + textRect.width();
    const int contentHeight = std::max(textRect.height(), withIcon ? 32 : 0);
    const int count = static_cast<int>(spec.Buttons.size());
    // Three buttons of 88 with gaps of 7 need 264 + 14 = 278. The lower bound of 0 keeps an empty
    // row from counting a negative gap.
    const int buttonsWidth = count * m.ButtonWidth + std::max(0, count - 1) * m.ButtonSpacing;
    const int clientWidth = std::max(contentWidth, buttonsWidth) + 2 * m.HorzMargin;
    const int clientHeight = contentHeight + m.ButtonHeight + m.VertSpacing + 2 * m.VertMargin;
    // Nothing adjusts the positions later, so the size is fixed to what they were calculated for.
    setFixedSize(clientWidth, clientHeight);
    const QRect screen = ScreenRect(parent);
    move(screen.center() - QPoint(clientWidth / 2, clientHeight / 2));

    if (withIcon) {
        auto* image = new QLabel(this);
        image->setObjectName("Image");
        image->setPixmap(style()->standardIcon(IconOf(spec.Type), nullptr, this).pixmap(32, 32));
        image->setGeometry(m.HorzMargin, m.VertMargin, 32, 32);
    }
    auto* message = new QLabel(ToQString(spec.Message), this);
    message->setObjectName("Message");
    message->setWordWrap(true);
    // Markup in a message shows as typed instead of being interpreted.
    message->setTextFormat(Qt::PlainText);
    const bool rightToLeft = message->layoutDirection() == Qt::RightToLeft;
    const int messageLeft = rightToLeft ? clientWidth - m.HorzMargin - iconSpace - textRect.width()
                                        : m.HorzMargin + iconSpace;
    // The extra pixel gives the label some slack over the measured width, so that it does not wrap
    // earlier than measured.
    message->setGeometry(messageLeft, m.VertMargin, textRect.width() + 1, textRect.height());

    int left = (clientWidth - buttonsWidth) / 2;
    const int top = contentHeight + m.VertMargin + m.VertSpacing;
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(ToQString(spec.Buttons[static_cast<size_t>(i)]), this);
        button->setObjectName(QString("button%1").arg(i));
        button->setProperty("tag", i);
        button->setGeometry(left, top, m.ButtonWidth, m.ButtonHeight);
        // Otherwise a focused button would take over as the default one, and Enter would no longer
        // press the button chosen by the spec.
        button->setAutoDefault(false);
        button->setDefault(i == spec.DefaultButton);
        left += m.ButtonWidth + m.ButtonSpacing;
        // Every button except help ends in accept, the cancelling one too; what tells them apart
        // is the index. It is stored before accept, because Run reads it once the modal loop has
        // ended.
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (i == spec_.HelpButton) {
                // The stored function may have been replaced by an empty one, and calling that
                // would throw.
                if (ApplicationHelp()) ApplicationHelp()(spec_.HelpContext);
                return;
            }
            clicked_ = i;
            accept();
        });
        buttons_.push_back(button);
    }
    if (spec.DefaultButton >= 0 && spec.DefaultButton < count)
        buttons_[static_cast<size_t>(spec.DefaultButton)]->setFocus();
}

// Answers nullptr outside the row, which lets keyPressEvent ask for a cancel button of -1 without
// a check of its own.
QPushButton* TMessageForm::Button(int index) const {
    return index >= 0 && index < ButtonCount() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

// QDialog would reject on Escape, and Run would answer -1. Clicking the cancel button instead
// gives its real index; without such a button the key is swallowed and the form stays open.
void TMessageForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (QPushButton* cancel = Button(spec_.CancelButton)) cancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Resets the index first, so a form run twice does not report the earlier click after being
// closed.
int TMessageForm::Run() {
    clicked_ = -1;
    return exec() == QDialog::Accepted ? clicked_ : -1;
}

// ----------------------------------------------------------- custom dialog

TMessageForm* TxonCustomDlg::MakeForm(const std::string& text) const {
    // The caller owns the form returned; Execute therefore holds it in a unique_ptr and deletes it
    // after each run.
    TMessageForm::TSpec spec;
    spec.Caption = GetTranslatedAppTitle();
    spec.Message = text.empty() ? Message : text;
    spec.Type = DlgType;
    spec.Buttons = buttons_;
    spec.DefaultButton = DefaultButton;
    spec.CancelButton = CancelButton;
    spec.HelpButton = HelpButton;
    spec.HelpContext = 0;
    return new TMessageForm(owner_, spec);
}

int TxonCustomDlg::Execute(const std::string& text) {
    std::unique_ptr<TMessageForm> form(MakeForm(text));
    return form->Run();
}

// ---------------------------------------------------------- message dialog

TMessageForm* TxonMessageDlg::MakeForm(const std::string& text) const {
    const std::vector<const TButtonKind*> kinds = KindsOf(Buttons, Order);
    TMessageForm::TSpec spec;
    // The type's title comes translated, whereas a Caption set by the caller is used as it stands.
    spec.Caption = Caption.empty() ? TypeCaption(DlgType) : Caption;
    spec.Message = text.empty() ? Message : text;
    spec.Type = DlgType;
    // Captions are added in the order of kinds, which is what lets ResultOf turn an index back
    // into a button.
    for (const TButtonKind* kind : kinds) spec.Buttons.push_back(Translate(kind->Caption));
    // Yes, No, Cancel gives Yes at 0; Abort, Retry, Ignore gives Retry at 1. A row with none of
    // the preferred buttons takes its first.
    spec.DefaultButton = DefaultButton >= 0 ? DefaultButton
                                            : IndexOf(kinds, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbRetry});
    if (spec.DefaultButton < 0 && !kinds.empty()) spec.DefaultButton = 0;
    // The same preferences as in ResultOf; change both together, or Escape and the close box will
    // answer differently.
    spec.CancelButton = IndexOf(kinds, {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbOK});
    spec.HelpButton = IndexOf(kinds, {TMsgDlgBtn::mbHelp});
    spec.HelpContext = HelpContext;
    return new TMessageForm(owner_, spec);
}

// Rebuilds the list of MakeForm from the same fields. For Abort, Retry, Ignore, an index of -1
// becomes 0 and answers mrAbort; for Retry and Ignore alone nothing can cancel, and mrCancel is
// answered. An index beyond the row gives mrNone.
int TxonMessageDlg::ResultOf(int index) const {
    const std::vector<const TButtonKind*> kinds = KindsOf(Buttons, Order);
    if (index < 0) {
        // Closed: as the cancelling button.
        index = IndexOf(kinds, {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbOK});
        if (index < 0) return mrCancel;
    }
    return index < static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(index)]->Result : mrNone;
}

int TxonMessageDlg::Execute(const std::string& text) {
    std::unique_ptr<TMessageForm> form(MakeForm(text));
    return ResultOf(form->Run());
}

// TMsgAnswer is narrower than the modal results here: mrNone, mrAll, mrNoToAll and mrYesToAll all
// end up as Cancel.
TMsgAnswer MsgAnswerOfResult(int modalResult) {
    switch (modalResult) {
    case mrOk: return TMsgAnswer::Ok;
    case mrAbort: return TMsgAnswer::Abort;
    case mrRetry: return TMsgAnswer::Retry;
    case mrIgnore: return TMsgAnswer::Ignore;
    case mrYes: return TMsgAnswer::Yes;
    case mrNo: return TMsgAnswer::No;
    default: break;
    }
    return TMsgAnswer::Cancel;
}

TxonMessageDlg MessageBoxDialog(QWidget* parent, const std::string& caption, TMsgStyle style) {
    using B = TMsgDlgBtn;
    TxonMessageDlg dialog(parent);
    dialog.Caption = caption.empty() ? GetTranslatedAppTitle() : caption;
    switch (style.Buttons) {
    case TMsgButtons::OkCancel: dialog.Order = {B::mbOK, B::mbCancel}; break;
    case TMsgButtons::AbortRetryIgnore: dialog.Order = {B::mbAbort, B::mbRetry, B::mbIgnore}; break;
    case TMsgButtons::YesNoCancel: dialog.Order = {B::mbYes, B::mbNo, B::mbCancel}; break;
    case TMsgButtons::YesNo: dialog.Order = {B::mbYes, B::mbNo}; break;
    case TMsgButtons::RetryCancel: dialog.Order = {B::mbRetry, B::mbCancel}; break;
    case TMsgButtons::Ok: dialog.Order = {B::mbOK}; break;
    }
    // The row is built from Order; the set is kept in step with it and supplies the button count
    // for the limit below.
    dialog.Buttons = TMsgDlgButtons(dialog.Order.begin(), dialog.Order.end());
    switch (style.Icon) {
    case TMsgIcon::Error: dialog.DlgType = TMsgDlgType::mtError; break;
    case TMsgIcon::Question: dialog.DlgType = TMsgDlgType::mtConfirmation; break;
    case TMsgIcon::Warning: dialog.DlgType = TMsgDlgType::mtWarning; break;
    case TMsgIcon::Information: dialog.DlgType = TMsgDlgType::mtInformation; break;
    case TMsgIcon::None: dialog.DlgType = TMsgDlgType::mtCustom; break;
    }
    // A default of 2 with only Yes and No becomes 1, the last button. A negative one passes
    // through, and MakeForm then chooses.
    dialog.DefaultButton = std::min(style.DefaultButton, static_cast<int>(dialog.Buttons.size()) - 1);
    return dialog;
}

TMsgAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, TMsgStyle style) {
    TxonMessageDlg dialog = MessageBoxDialog(parent, caption, style);
    return MsgAnswerOfResult(dialog.Execute(text));
}

// ------------------------------------------------------------------ prompt

TdlgPromptForString::TdlgPromptForString(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint),
      prompt_(new QLabel(this)), edit_(new QLineEdit(this)) {
    setObjectName("dlgPromptForString");
    setWindowTitle(ToQString(Translate("Prompt")));
    prompt_->setObjectName("lblPrompt");
    edit_->setObjectName("edtString");
    auto* ok = new QPushButton(ToQString(Translate("OK")), this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(ToQString(Translate("Abbrechen")), this);
    cancel->setObjectName("Button2");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Does the first placing of all widgets. It looks the buttons up by object name, so they must
    // exist and be named by now.
    SetPrompt(std::string());
}

void TdlgPromptForString::SetPrompt(const std::string& prompt) {
    prompt_->setText(ToQString(prompt));
    // Has to come before the width is read, since the label does not grow with its text by itself.
    prompt_->adjustSize();
    // The design's 314 x 122, wider when the prompt needs it.
    const int width = std::max(314, 16 + prompt_->width() + 17);
    // A prompt of 400 pixels gives 16 + 400 + 17 = 433; a short one stays at 314, which leaves the
    // edit 281.
    setFixedSize(width, 122);
    prompt_->move(16, 16);
    edit_->setGeometry(16, 48, width - 33, edit_->sizeHint().height());
    // The design's 75 x 25 buttons at the right, wider where a caption needs it.
    auto* ok = findChild<QPushButton*>("Button1");
    auto* cancel = findChild<QPushButton*>("Button2");
    const int buttonWidth = std::max({75, ok->sizeHint().width(), cancel->sizeHint().width()});
    // Placed from the right edge inwards: at width 314 and buttons of 75, cancel starts at 224 and
    // OK at 224 - 5 - 75 = 144.
    cancel->setGeometry(width - 15 - buttonWidth, 88, buttonWidth, 25);
    ok->setGeometry(cancel->x() - 5 - buttonWidth, 88, buttonWidth, 25);
    const QRect screen = ScreenRect(parentWidget());
    // Centred again on each call because the width may have changed; 61 is half the fixed height.
    move(screen.center() - QPoint(width / 2, 61));
}

bool TxonPromptForStringDlg::Execute() {
    TdlgPromptForString form(owner_);
    form.setWindowTitle(ToQString(DlgCaption));
    form.SetPrompt(DlgPrompt);
    form.Edit().setText(ToQString(Text));
    // Leaves before Text is touched. An accepted empty entry still counts as an answer and returns
    // true.
    if (form.exec() != QDialog::Accepted) return false;
    Text = FromQString(form.Edit().text());
    return true;
}

// The text goes in as the proposal and is overwritten only on OK. An empty caption is replaced
// here, since the dialog's Execute would show it as an empty title.
bool PromptForString(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& text) {
    TxonPromptForStringDlg dialog(parent);
    dialog.DlgCaption = caption.empty() ? Translate("Prompt") : caption;
    dialog.DlgPrompt = prompt;
    dialog.Text = text;
    if (!dialog.Execute()) return false;
    text = dialog.Text;
    return true;
}

}  // namespace kalmor
