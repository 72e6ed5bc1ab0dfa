#include "replayer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-replay"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Runs a session log through the feed decoder into a "
                                     "session database and prints what it decoded."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"log"_s, u"The session log, or a .zip archive holding one."_s);
    const QCommandLineOption outOption(u"out"_s, u"Folder of the session database."_s, u"folder"_s);
    parser.addOption(outOption);
    const QCommandLineOption workerOption(
        u"worker"_s, u"Decode on the parse worker thread, as the program does with that option."_s);
    parser.addOption(workerOption);
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1 || !parser.isSet(outOption)) {
        err << "usage: vantrel-replay <log file or .zip> --out <folder> [--worker]" << Qt::endl;
        return 2;
    }

    vantrel::ReplayOptions options;
    options.logFile = args.first();
    options.outFolder = parser.value(outOption);
    options.useWorker = parser.isSet(workerOption);
    vantrel::ReplaySummary summary;
    QString error;
    if (!vantrel::RunReplay(options, summary, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << vantrel::FormatSummary(summary);
    return 0;
}
