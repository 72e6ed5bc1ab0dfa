/*
 * Asks the user for something and hands back the answer, either from an installed handler or from
 * a modal Qt dialog. Each kind of prompt has its own handler slot, read by its Ask function and
 * swapped by its Set function. The dialogs run a nested event loop, so the caller waits while
 * timers and other events go on. That loop is also what lets the auto-close timer fire while a
 * question is open. Except for questions, a cancelled prompt comes back as an empty optional.
 */
#include "shell/userquestion.h"

#include "platform/tcolor_gui.h"
#include "shell/menustates.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The slot is built on first use and returned by reference, so Ask and Set functions work on the
// same object. The other accessors follow the same pattern.
QuestionHandler &questionHandler()
{
    static QuestionHandler handler;
    return handler;
}

TextPromptHandler &textHandler()
{
    static TextPromptHandler handler;
    return handler;
}

OpenFileHandler &openFileHandler()
{
    static OpenFileHandler handler;
    return handler;
}

ColorPromptHandler &colorHandler()
{
    static ColorPromptHandler handler;
    return handler;
}

FontPromptHandler &fontHandler()
{
    static FontPromptHandler handler;
    return handler;
}

FolderPromptHandler &folderHandler()
{
    static FolderPromptHandler handler;
    return handler;
}

// Builds the buttons for the requested set, remembers each by role, then maps the clicked one back
// to an answer. A role the set does not offer stays null.
QuestionAnswer askWithDialog(const Question &question)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question.text,
        QMessageBox::NoButton, PromptOwner(), PromptFlags);
    const bool okAbort = question.buttons == QuestionButtons::OkAbort;
    const bool okIgnore = question.buttons == QuestionButtons::OkCancelIgnoreAll;
    const bool okAbortIgnore = question.buttons == QuestionButtons::OkAbortIgnore;
    const bool cancelIgnore = question.buttons == QuestionButtons::CancelIgnore;
    // CancelIgnore is the one set without an affirmative button, so yes can be null from here on.
    QAbstractButton *yes = cancelIgnore ? nullptr
                                        : box.addButton(okAbort || okIgnore || okAbortIgnore
                                                ? QMessageBox::Ok
                                                : QMessageBox::Yes);
    QAbstractButton *no = nullptr;
    QAbstractButton *cancel = nullptr;
    QAbstractButton *all = nullptr;
    if (cancelIgnore) {
        cancel = box.addButton(QMessageBox::Cancel);
        no = box.addButton(QMessageBox::Ignore);
        box.setEscapeButton(cancel);
    } else if (question.buttons == QuestionButtons::YesNo) {
        no = box.addButton(QMessageBox::No);
        box.setEscapeButton(no);
    } else if (okAbort) {
        // Escape must not throw away a download: it keeps going, as OK does.
        cancel = box.addButton(QMessageBox::Abort);
        box.setEscapeButton(yes);
    } else if (question.buttons == QuestionButtons::YesAbort) {
        cancel = box.addButton(QMessageBox::Abort);
        box.setEscapeButton(cancel);
    } else if (okAbortIgnore) {
        cancel = box.addButton(QMessageBox::Abort);
        no = box.addButton(QMessageBox::Ignore);
        box.setEscapeButton(cancel);
    } else {
        // Left here are YesCancelAll and OkCancelIgnoreAll; they share Cancel and All, and only
        // the second adds Ignore.
        cancel = box.addButton(QMessageBox::Cancel);
        if (okIgnore)
            no = box.addButton(QMessageBox::Ignore);
        all = box.addButton(u"All"_s, QMessageBox::AcceptRole);
        box.setEscapeButton(cancel);
    }
    // A default answer the set has no button for keeps the focus on yes: YesNo with a default of
    // Cancel focuses Yes.
    QAbstractButton *focus = yes;
    if (question.defaultAnswer == QuestionAnswer::No && no)
        focus = no;
    else if (question.defaultAnswer == QuestionAnswer::Cancel && cancel)
        focus = cancel;
    else if (question.defaultAnswer == QuestionAnswer::All && all)
        focus = all;
    // The cast gives null for a null focus, as with CancelIgnore and a default of Yes; the message
    // box then picks its own default button.
    if (auto *button = qobject_cast<QPushButton *>(focus))
        box.setDefaultButton(button);
    box.exec();
    // The null checks below matter: without them, no clicked button would compare equal to a role
    // that is null and give that role's answer.
    const QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == yes)
        return QuestionAnswer::Yes;
    if (clicked && clicked == all)
        return QuestionAnswer::All;
    // Only Abort gives Cancel here; anything else, a missing click included, means carry on.
    if (okAbort)
        return clicked && clicked == cancel ? QuestionAnswer::Cancel : QuestionAnswer::Yes;
    if ((okIgnore || okAbortIgnore || cancelIgnore) && clicked && clicked == no)
        return QuestionAnswer::No;
    // What is left is a refusal or a plain close. Escape in OkCancelIgnoreAll, for example, counts
    // as a click on Cancel, matches none of the tests above and ends here as Cancel.
    return question.buttons == QuestionButtons::YesNo ? QuestionAnswer::No : QuestionAnswer::Cancel;
}

} // namespace

QWidget *PromptOwner()
{
    // A modal widget goes first because it blocks input to the windows beneath it, so a prompt
    // raised from a prompt has to belong to that one.
    if (QWidget *prompt = QApplication::activeModalWidget())
        return prompt;
    return QApplication::activeWindow();
}

QuestionAnswer AskQuestion(const Question &question)
{
    if (const QuestionHandler &handler = questionHandler())
        return handler(question);
    return askWithDialog(question);
}

// The old handler is moved out and returned, so a caller can install it again when done.
QuestionHandler SetQuestionHandler(QuestionHandler handler)
{
    return std::exchange(questionHandler(), std::move(handler));
}

void AutoCloseTimerProc(QTimer &timer)
{
    // The close is queued, so it runs after this timer callback has returned. It is bound to the
    // box, and Qt drops it if the box is destroyed first.
    timer.stop();
    // The question's box is modal, so while it is open it is the window the user is in.
    if (QWidget *box = QApplication::activeModalWidget())
        QMetaObject::invokeMethod(
            box, [box] { box->close(); }, Qt::QueuedConnection);
}

QuestionAnswer AskQuestionAutoClose(const Question &question, int closeAfterMs)
{
    QTimer timer;
    timer.setSingleShot(true);
    // The lambda holds the local timer by reference; that is sound because the connection ends
    // with the timer itself.
    QObject::connect(&timer, &QTimer::timeout, [&timer] { AutoCloseTimerProc(timer); });
    timer.start(closeAfterMs);
    // Blocks until answered. The timer fires from the event loop the question runs, so a handler
    // that returns at once is never cut short.
    const QuestionAnswer answer = AskQuestion(question);
    timer.stop();
    return answer;
}

std::optional<QString> AskText(const TextPrompt &prompt)
{
    if (const TextPromptHandler &handler = textHandler())
        return handler(prompt);
    // The flag tells a cancel from an accepted empty line: the first gives no answer, the second
    // an empty string.
    bool ok = false;
    const QString text = QInputDialog::getText(PromptOwner(), prompt.title, prompt.prompt,
        prompt.masked ? QLineEdit::Password : QLineEdit::Normal, prompt.value, &ok, PromptFlags);
    if (!ok)
        return std::nullopt;
    return text;
}

TextPromptHandler SetTextPromptHandler(TextPromptHandler handler)
{
    return std::exchange(textHandler(), std::move(handler));
}

std::optional<QString> AskOpenFileName(const OpenFilePrompt &prompt)
{
    if (const OpenFileHandler &handler = openFileHandler())
        return handler(prompt);
    return ExecFileDialog({false, prompt.title, prompt.filter, prompt.defaultExtension,
        prompt.fileName, prompt.folder});
}

OpenFileHandler SetOpenFileHandler(OpenFileHandler handler)
{
    return std::exchange(openFileHandler(), std::move(handler));
}

std::optional<TColor> AskColor(const ColorPrompt &prompt)
{
    if (const ColorPromptHandler &handler = colorHandler())
        return handler(prompt);
    QColorDialog dialog(toQColor(prompt.current), PromptOwner());
    // The constructor takes no window flags, so they are added to the ones the dialog already has.
    dialog.setWindowFlags(dialog.windowFlags() | PromptFlags);
    dialog.setWindowTitle(prompt.caption);
    // An accepted dialog without a valid colour also counts as no answer, so an invalid QColor is
    // never converted.
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return fromQColor(dialog.selectedColor());
}

std::optional<QFont> AskFont(const FontPrompt &prompt)
{
    if (const FontPromptHandler &handler = fontHandler())
        return handler(prompt);
    QFontDialog dialog(prompt.current, prompt.owner ? prompt.owner : PromptOwner());
    dialog.setWindowFlags(dialog.windowFlags() | PromptFlags);
    // Without a caption the dialog keeps its own title.
    if (!prompt.caption.isEmpty())
        dialog.setWindowTitle(prompt.caption);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

FontPromptHandler SetFontPromptHandler(FontPromptHandler handler)
{
    return std::exchange(fontHandler(), std::move(handler));
}

ColorPromptHandler SetColorPromptHandler(ColorPromptHandler handler)
{
    return std::exchange(colorHandler(), std::move(handler));
}

std::optional<QString> AskFolder(const FolderPrompt &prompt)
{
    if (const FolderPromptHandler &handler = folderHandler())
        return handler(prompt);
    const QString chosen
        = QFileDialog::getExistingDirectory(PromptOwner(), prompt.title, prompt.folder);
    // An empty path is how getExistingDirectory reports a cancel, so here, unlike in AskText,
    // empty means no answer.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

FolderPromptHandler SetFolderPromptHandler(FolderPromptHandler handler)
{
    return std::exchange(folderHandler(), std::move(handler));
}

} // namespace vantrel
