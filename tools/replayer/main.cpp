/*
 * Command line front end with two modes: it replays one session log into a database and prints the
 * summary, or compares two session databases and prints their differences. Results go to stdout,
 * usage and error messages to stderr. The exit status is 0 for success or equal rows, 1 for a
 * failed replay or differing databases and 2 for a wrong call.
 */
#include "replayer.h"
#include "sessioncompare.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Must exist before parser.process(app), which takes the arguments from it, and stay alive for
    // the events a worker replay runs.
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
    const QCommandLineOption passOption(u"pass-lines"_s,
        u"Lines per decoding pass; 0 decodes the whole log in one pass."_s, u"lines"_s);
    parser.addOption(passOption);
    const QCommandLineOption compareOption(u"compare"_s,
        u"Compare the rows of two session databases instead, in any order (clock columns "
        "left out)."_s);
    parser.addOption(compareOption);
    // Ends the program by itself after --help or an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // Checked before the replay's own arguments, so a comparison needs no --out and ignores the
    // other options.
    if (parser.isSet(compareOption)) {
        if (args.size() != 2) {
            err << "usage: vantrel-replay --compare <first.db> <second.db>" << Qt::endl;
            return 2;
        }
        const vantrel::SessionComparison comparison
            = vantrel::CompareSessionDatabases(args.at(0), args.at(1));
        QTextStream out(stdout);
        for (const QString &line : comparison.differences)
            out << line << '\n';
        if (comparison.same())
            out << "Same rows: " << comparison.rowsCompared << " (clock columns left out)\n";
        return comparison.same() ? 0 : 1;
    }
    bool passLinesOk = true;
    // Without the option the value is -1, which RunReplay takes as passes by size. Text that is no
    // number clears passLinesOk, and the check below refuses it.
    const qsizetype passLines
        = parser.isSet(passOption) ? parser.value(passOption).toLongLong(&passLinesOk) : -1;
    if (args.size() != 1 || !parser.isSet(outOption) || !passLinesOk || passLines < -1) {
        err << "usage: vantrel-replay <log file or .zip> --out <folder> [--worker] "
               "[--pass-lines <lines>]"
            << Qt::endl;
        return 2;
    }

    vantrel::ReplayOptions options;
    options.logFile = args.first();
    options.outFolder = parser.value(outOption);
    options.useWorker = parser.isSet(workerOption);
    options.passLines = passLines;
    vantrel::ReplaySummary summary;
    QString error;
    if (!vantrel::RunReplay(options, summary, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << vantrel::FormatSummary(summary);
    return 0;
}
