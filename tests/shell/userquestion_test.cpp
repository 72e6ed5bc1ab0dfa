#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

struct PromptSeen
{
    QPointer<QWidget> owner;
    Qt::WindowFlags flags;
    bool modal = false;
};

// Opens a prompt while a window that stays on top has the focus, as F3 and the time card do, and
// records what the prompt was as it opened; then closes it.
PromptSeen askFromStayOnTopWindow(const std::function<void()> &ask)
{
    QWidget asker(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    asker.setGeometry(50, 50, 300, 200);
    asker.show();
    asker.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&asker));

    PromptSeen seen;
    QTimer::singleShot(0, [&seen] {
        QWidget *prompt = QApplication::activeModalWidget();
        if (!prompt)
            return;
        seen.owner = prompt->parentWidget();
        seen.flags = prompt->windowFlags();
        seen.modal = prompt->isModal();
        if (auto *dialog = qobject_cast<QDialog *>(prompt))
            dialog->reject();
    });
    ask();
    EXPECT_EQ(seen.owner, &asker);
    return seen;
}

TEST(Prompts, AreModalToTheAskingWindowAndAboveTheWindowsThatStayOnTop)
{
    const std::function<void()> prompts[] = {
        [] {
            AskText({u"Time Card"_s, u"Car Number to Display"_s, u"75"_s});
        },
        [] { AskQuestion({u"Close Vantrel?"_s}); },
        [] { ShowUserMessage(UserMessageKind::Information, u"Car 75 has no lap data."_s); },
        [] {
            AskColor({u"Car Color"_s, 255});
        },
        [] { AskFont({QString(), QFont(u"Tahoma"_s, 8), QApplication::activeWindow()}); },
    };
    for (const std::function<void()> &ask : prompts) {
        const PromptSeen seen = askFromStayOnTopWindow(ask);
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.flags.testFlag(Qt::WindowStaysOnTopHint));
    }
}

// A question nobody answers closes by itself as a No; the window it was asked from stays open.
// A box still open after a second is answered Yes, which fails the test instead of hanging it.
TEST(Prompts, UnansweredQuestionClosesItselfAsNo)
{
    QWidget asker;
    asker.show();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    guard.start(1000);
    const QuestionAnswer answer
        = AskQuestionAutoClose({u"Track Definition found. Use supplied track definition?"_s,
                                   QuestionButtons::YesNo, QuestionAnswer::Yes},
            50);
    EXPECT_TRUE(guard.isActive()) << "the guard had to close the box";
    EXPECT_EQ(answer, QuestionAnswer::No);
    QApplication::processEvents();
    EXPECT_TRUE(asker.isVisible());
}

} // namespace
} // namespace vantrel
