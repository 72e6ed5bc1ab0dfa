#pragma once

#include "platform/tcolor.h"

#include <QFont>
#include <QString>
#include <Qt>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace vantrel {

// Questions the shell asks the user: confirmations, a line of text, a file to open, a colour. Each
// goes to a dialog unless a handler is installed, as tests and unattended runs do, so no question
// ever blocks a run without a user. Main thread.

// The window a prompt belongs to: the prompt or window the user is working in (null when the
// program is not active). A prompt is modal to it and made with PromptFlags, so it stands above
// the windows that stay on top, which would otherwise hide it.
QWidget *PromptOwner();
inline constexpr Qt::WindowFlags PromptFlags {Qt::Dialog | Qt::WindowStaysOnTopHint};

enum class QuestionAnswer { Yes, No, Cancel, All };

enum class QuestionButtons {
    YesNo, // the dialog closed otherwise answers No
    YesCancelAll, // the dialog closed otherwise answers Cancel
    OkAbort, // OK answers Yes, Abort answers Cancel; the dialog closed otherwise answers Yes
    YesAbort, // Yes answers Yes; Abort and the dialog closed otherwise answer Cancel
    // OK answers Yes, Ignore answers No, Cancel and the dialog closed otherwise answer Cancel.
    OkCancelIgnoreAll,
    // OK answers Yes, Ignore answers No, Abort and the dialog closed otherwise answer Cancel.
    OkAbortIgnore,
    // Ignore answers No; Cancel and the dialog closed otherwise answer Cancel.
    CancelIgnore,
};

struct Question
{
    QString text;
    QuestionButtons buttons = QuestionButtons::YesNo;
    QuestionAnswer defaultAnswer = QuestionAnswer::Yes; // the button that has the focus
};

using QuestionHandler = std::function<QuestionAnswer(const Question &question)>;

QuestionAnswer AskQuestion(const Question &question);
// Installs handler (an empty one restores the dialogs) and returns the previous one.
QuestionHandler SetQuestionHandler(QuestionHandler handler);

// How long a question asked with AskQuestionAutoClose waits for its answer.
inline constexpr int AutoCloseQuestionMs = 5000;

// The close timer of a question: stops timer and asks the open question's box to close, as its
// close button would. A window that is not modal is never closed by it.
void AutoCloseTimerProc(QTimer &timer);
// AskQuestion with a close timer around it: a question left unanswered for closeAfterMs closes
// with the answer closing gives (No for YesNo), never Yes.
QuestionAnswer AskQuestionAutoClose(
    const Question &question, int closeAfterMs = AutoCloseQuestionMs);

// One line of text, shown with its current value; no answer when cancelled.
struct TextPrompt
{
    QString title;
    QString prompt;
    QString value;
    bool masked = false; // a password: the box shows no characters
};

using TextPromptHandler = std::function<std::optional<QString>(const TextPrompt &prompt)>;

std::optional<QString> AskText(const TextPrompt &prompt);
TextPromptHandler SetTextPromptHandler(TextPromptHandler handler);

// A file to open: dialog title, filter text ("Name|*.ext|All Files|*.*"), default extension and
// the file offered first; no answer when cancelled.
struct OpenFilePrompt
{
    QString title;
    QString filter;
    QString defaultExtension;
    QString fileName;
    QString folder; // where the dialog opens when no file is offered
};

using OpenFileHandler = std::function<std::optional<QString>(const OpenFilePrompt &prompt)>;

std::optional<QString> AskOpenFileName(const OpenFilePrompt &prompt);
OpenFileHandler SetOpenFileHandler(OpenFileHandler handler);

// A colour, offered with the current one; no answer when cancelled.
struct ColorPrompt
{
    QString caption;
    TColor current = 0;
};

using ColorPromptHandler = std::function<std::optional<TColor>(const ColorPrompt &prompt)>;

std::optional<TColor> AskColor(const ColorPrompt &prompt);
ColorPromptHandler SetColorPromptHandler(ColorPromptHandler handler);

// A font, offered with the current one; no answer when cancelled. The dialog belongs to owner,
// or to the window the user is in when owner is null.
struct FontPrompt
{
    QString caption;
    QFont current;
    QWidget *owner = nullptr;
};

using FontPromptHandler = std::function<std::optional<QFont>(const FontPrompt &prompt)>;

std::optional<QFont> AskFont(const FontPrompt &prompt);
FontPromptHandler SetFontPromptHandler(FontPromptHandler handler);

// A folder, starting at the given one; no answer when cancelled.
struct FolderPrompt
{
    QString title;
    QString folder;
};

using FolderPromptHandler = std::function<std::optional<QString>(const FolderPrompt &prompt)>;

std::optional<QString> AskFolder(const FolderPrompt &prompt);
FolderPromptHandler SetFolderPromptHandler(FolderPromptHandler handler);

} // namespace vantrel
