#include "shell/startuprules.h"

#include "platform/processes.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QString upperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

QStringList parametersOf(const QStringList &arguments)
{
    return arguments.mid(1);
}

} // namespace

bool ConnectAtStart(const QStringList &arguments)
{
    static const QStringList Switches {u"-OFFLINE"_s, u"-TAVRIN"_s, u"-BRASK"_s};
    for (const QString &argument : arguments) {
        if (Switches.contains(upperAscii(argument)))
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
