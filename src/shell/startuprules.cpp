/*
 * Answers start-up questions from the command line: the connection test compares each whole
 * argument, program path included, while the other two drop the path first, so a folder name
 * cannot count as a switch.
 */
#include "shell/startuprules.h"
#include "platform/asciitext.h"

#include "platform/processes.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QStringList parametersOf(const QStringList &arguments)
{
    // An empty list stays empty here, so callers need no length check.
    return arguments.mid(1);
}

} // namespace

bool ConnectAtStart(const QStringList &arguments)
{
    static const QStringList Switches {u"-OFFLINE"_s, u"-TAVRIN"_s, u"-BRASK"_s};
    for (const QString &argument : arguments) {
        if (Switches.contains(asciiUpper(argument)))
            return false;
    }
    return true;
}

bool StartedByUpdater(const QStringList &arguments)
{
    const QStringList parameters = parametersOf(arguments);
    return parametersHaveSwitch(parameters, u"INSTALLING"_s)
        || parametersHaveSwitch(parameters, u"UPDATING"_s);
}

bool ReconnectOnActivation(const QStringList &arguments)
{
    return !parametersHaveSwitch(parametersOf(arguments), u"TAVRIN"_s);
}

} // namespace vantrel
