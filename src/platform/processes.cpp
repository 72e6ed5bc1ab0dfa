/*
 * Looks for a word in the command line and for a program among the processes listed under /proc.
 * IsProcessRunning walks the numeric folders there and asks processNames for the names of each,
 * then compares them in ASCII upper case. HasCommandLineSwitch only picks the parameters and
 * leaves the test to parametersHaveSwitch. Nothing is kept between calls.
 */
#include "platform/processes.h"
#include "platform/asciitext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// What a process is known by: its executable's full path and file name, or, where the link is
// not readable (another user's process), the program named by its first argument.
QStringList processNames(const QString &procDir)
{
    QStringList names;
    QString exe = QFileInfo(procDir + u"/exe"_s).symLinkTarget();
    if (exe.endsWith(u" (deleted)"_s)) // the binary was replaced while it runs
        exe.chop(10);
    if (!exe.isEmpty()) {
        names << exe << QFileInfo(exe).fileName();
        return names;
    }
    QFile cmdline(procDir + u"/cmdline"_s);
    if (cmdline.open(QIODevice::ReadOnly)) {
        QByteArray raw = cmdline.read(4096);
        // The arguments in cmdline are separated by zero bytes, so the text up to the first one is
        // the program; a kernel thread has an empty cmdline and gets no names.
        const qsizetype end = raw.indexOf('\0');
        if (end >= 0)
            raw.truncate(end);
        const QString first = QFile::decodeName(raw);
        if (!first.isEmpty())
            names << first << QFileInfo(first).fileName();
    }
    return names;
}

} // namespace

bool parametersHaveSwitch(const QStringList &parameters, const QString &word)
{
    // Every string contains the empty string, so an empty word would match the first parameter.
    if (word.isEmpty())
        return false;
    const QString wanted = asciiUpper(word);
    for (const QString &parameter : parameters) {
        if (asciiUpper(parameter).contains(wanted))
            return true;
    }
    return false;
}

bool HasCommandLineSwitch(const QString &word, bool enabled)
{
    if (!enabled)
        return false;
    return parametersHaveSwitch(QCoreApplication::arguments().mid(1), word);
}

bool IsProcessRunning(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    const QString wanted = asciiUpper(fileName);
    const QDir proc(u"/proc"_s);
    if (!proc.exists())
        return false;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toUInt(&isPid);
        if (!isPid)
            continue;
        // A process that ends during the scan yields no names and is passed over.
        const QStringList names = processNames(proc.filePath(entry));
        for (const QString &name : names) {
            if (asciiUpper(name) == wanted)
                return true;
        }
    }
    return false;
}

} // namespace vantrel
