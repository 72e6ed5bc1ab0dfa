/*
 * Wires the parse loop together: the caller's hooks are split between the session checks and the
 * input processor, which share one set of announcement lines. Timer ticks go to the processor,
 * whose worker is stopped before the members are destroyed.
 */
#include "shell/feeddrivers.h"

#include "shell/userquestion.h"

namespace vantrel {

// Anything but Yes counts as a refusal.
bool FeedDrivers::Prompts::confirm(const QString &text)
{
    return AskQuestion({text, QuestionButtons::YesNo, QuestionAnswer::Yes}) == QuestionAnswer::Yes;
}

FeedDrivers::FeedDrivers(SessionModel &model, FeedInput &input, TTimeGear &decoder, Hooks hooks)
{
    SessionChangeHooks changeHooks;
    changeHooks.programLog = hooks.programLog;
    changeHooks.setCaption = hooks.setCaption;
    changeHooks.writeSessionLog = hooks.writeSessionLog;
    changeHooks.NewSessionLog = hooks.NewSessionLog;
    changeHooks.templateChecked = hooks.templateChecked;
    changeHooks.LoadTemplate = hooks.LoadTemplate;
    changeHooks.ClearData = hooks.ClearData;
    changeHooks.CloseSession = hooks.CloseSession;
    // Must exist before the processor, whose constructor is given *m_changes.
    m_changes
        = std::make_unique<SessionChanges>(model, input, m_announcements, m_prompts, changeHooks);

    InputProcessorHooks processorHooks;
    processorHooks.programLog = hooks.programLog;
    processorHooks.setCaption = hooks.setCaption;
    processorHooks.beginParsePass = hooks.beginParsePass;
    processorHooks.workerThreadEnding = hooks.workerThreadEnding;
    m_processor = std::make_unique<InputProcessor>(
        decoder, input, m_announcements, *m_changes, processorHooks);
}

FeedDrivers::~FeedDrivers()
{
    stop();
}

void FeedDrivers::setOptions(const ParseOptions &parse, const SessionChangeOptions &changes)
{
    m_processor->setOptions(parse);
    m_changes->setOptions(changes);
}

void FeedDrivers::ProcessInputTimer()
{
    m_processor->ProcessInputTimer();
}

// Closing may call this before the destructor does, so stopWorker can run twice.
void FeedDrivers::stop()
{
    if (m_processor)
        m_processor->stopWorker();
}

} // namespace vantrel
