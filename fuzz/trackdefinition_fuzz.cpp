// The track definition reader over an arbitrary INI file beside a map: sections, timing lines,
// labels and the stored track record are read into a fresh model (with and without sections from
// the feed), and what was read is written back and read again. Nothing may crash or throw, and
// the loaded lists stay within their limits.

#include "fuzzsupport.h"

#include "analysis/trackmap/trackdefinition.h"
#include "model/sessionmodel.h"
#include "model/trackmodel.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    fuzz::ensureApplication();
    const QDir folder(fuzz::scratchFolder());
    const QString mapFile = folder.filePath(QStringLiteral("Fuzz.csv"));
    const QString iniFile = folder.filePath(QStringLiteral("Fuzz.ini"));
    {
        QFile map(mapFile);
        map.open(QIODevice::WriteOnly);
        map.write("p,0,0,0\r\n\r\n");
        QFile ini(iniFile);
        ini.open(QIODevice::WriteOnly);
        ini.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    for (const bool feedSections : {false, true}) {
        SessionModel model;
        model.TrackMapFile = mapFile;
        if (feedSections) {
            TSectionData section;
            section.Name = QStringLiteral("S1");
            model.TrackData.SectionList.append(section);
        }
        MapWindowDefinition window;
        TrackDefinitionPrompts hooks;
        hooks.confirmSuppliedDefinition = [](const QString &) { return true; };
        TrackModelContext context;
        context.trackIniFile = iniFile;
        LoadTrackDefinition(model, window, {}, hooks, context);
        if (model.TrackData.SectionList.length() > MaxDefinitionListLength
            || window.CustomLabelList.size() > size_t(MaxDefinitionListLength)) {
            std::fprintf(stderr, "a list over the limit was loaded\n");
            std::abort();
        }
        SaveTrackDefinition(model, window);
        MapWindowDefinition again;
        LoadTrackDefinition(model, again, {}, hooks, context);
    }
    return 0;
}
