// The Track Editor tab's grids: the timing lines and the sections of the track model, filled
// from the model under its lock, and the section command that regenerates the physical
// sections from the timing lines.

#include "setup/tfrmsetup.h"

#include "analysis/setup/trackeditor.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMutexLocker>
#include <QRadioButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QTableWidget *trackEditorGrid(const QString &name, const QStringList &headers, const QString &hint)
{
    auto *grid = new QTableWidget(0, int(headers.size()));
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setToolTip(hint);
    return grid;
}

void trackEditorSetCell(QTableWidget *grid, int row, int col, const QString &text)
{
    if (auto *item = grid->item(row, col)) {
        item->setText(text);
        return;
    }
    grid->setItem(row, col, new QTableWidgetItem(text));
}

} // namespace

void TfrmSetup::buildTrackEditor()
{
    QWidget *page = m_pgMain->findChild<QWidget *>(u"tabTrackEditor"_s);
    auto *form = qobject_cast<QFormLayout *>(page->layout());
    if (!form)
        form = new QFormLayout(page);

    auto *units = new QWidget;
    units->setObjectName(u"rdoUnits"_s);
    auto *unitsRow = new QHBoxLayout(units);
    unitsRow->setContentsMargins(0, 0, 0, 0);
    m_rdoUnits = new QButtonGroup(units);
    const QStringList unitNames {u"metres"_s, u"inches"_s, u"miles"_s};
    for (int n = 0; n < unitNames.size(); ++n) {
        auto *button = new QRadioButton(unitNames.at(n));
        m_rdoUnits->addButton(button, n);
        unitsRow->addWidget(button);
    }
    m_rdoUnits->button(int(TrackEditorUnit::Inches))->setChecked(true);
    connect(m_rdoUnits, &QButtonGroup::idClicked, this, [this] { tabTrackEditorShow(true); });
    form->addRow(u"Units"_s, units);

    m_sgdTimeLines = trackEditorGrid(u"sgdTimeLines"_s,
        {u"TL"_s, u"Distance"_s, u"Track"_s, u"Pit"_s, u"Active"_s},
        u"Timeline table, populated with data from data feed when available."_s);
    m_sgdSections = trackEditorGrid(u"sgdSections"_s,
        {u"SEC"_s, u"ALIAS"_s, u"START"_s, u"END"_s, u"Length"_s, u"MinTime"_s, u"PHY"_s,
            u"LOG"_s, u"SPD"_s, u"PIT"_s, u"INT"_s, u"CUS"_s},
        u"Track Section table. Updated with data feed when available. Use to change Alias and "
        u"Section Type. SPD=Speed Trap, PIT=Pit Section, PHY=Physical Section, LOG=Logical "
        u"Section. Hit Save after editing to apply changes."_s);
    m_sgdSections->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *apply = new QAction(u"Apply Timeline to Sections"_s, m_sgdSections);
    apply->setObjectName(u"mnuApplyTimelineToSections"_s);
    m_sgdSections->addAction(apply);
    connect(apply, &QAction::triggered, this, &TfrmSetup::ApplyTimelinetoSections);

    auto *grids = new QHBoxLayout;
    grids->addWidget(m_sgdTimeLines);
    grids->addSpacing(10);
    grids->addWidget(m_sgdSections, 1);
    form->addRow(grids);

    connect(m_pgMain, &QTabWidget::currentChanged, this, [this, page] {
        if (m_pgMain->currentWidget() == page)
            tabTrackEditorShow(true);
    });
}

TrackEditorUnit TfrmSetup::trackEditorUnit() const
{
    const int id = m_rdoUnits ? m_rdoUnits->checkedId() : -1;
    return id < 0 ? TrackEditorUnit::Inches : TrackEditorUnit(id);
}

void TfrmSetup::tabTrackEditorShow(bool full)
{
    if (!m_sgdSections)
        return;
    LiveSession &session = m_main.session();
    const TrackEditorUnit unit = trackEditorUnit();
    const QMutexLocker lock(&session.input().InputLock);
    SessionModel &model = session.model();
    TTrackData &track = model.TrackData;

    if (full) {
        const int lines = int(track.TimeLines.length());
        m_sgdTimeLines->clearContents();
        m_sgdTimeLines->setRowCount(lines == 0 ? 1 : lines);
        for (int n = 0; n < lines; ++n) {
            const TTimeLine &line = track.TimeLines[n];
            trackEditorSetCell(m_sgdTimeLines, n, 0, line.Name);
            trackEditorSetCell(m_sgdTimeLines, n, 1, TrackEditorDistanceText(line.LapDistance, unit));
            trackEditorSetCell(m_sgdTimeLines, n, 2, line.TrackLine);
            trackEditorSetCell(m_sgdTimeLines, n, 3, line.Pit ? u"Y"_s : u"N"_s);
            trackEditorSetCell(m_sgdTimeLines, n, 4, line.Active ? u"Y"_s : u"X"_s);
        }
    }

    if (model.MinSectionTimes.length() < track.SectionList.length())
        model.MinSectionTimes.setLength(track.SectionList.length());
    m_sgdSections->clearContents();
    m_sgdSections->setRowCount(int(track.SectionList.length()) + 1);
    int row = 0;
    for (int64_t n = 0; n < track.SectionList.length(); ++n) {
        TSectionData &section = track.SectionList[n];
        if (section.Name == u"STOPTIME"_s)
            continue;
        if (section.Alias.isEmpty())
            section.Alias = section.Name;
        const QString &kind = section.SectionType;
        const QStringList cells {section.Name, section.Alias, section.StartLine, section.EndLine,
            TrackEditorLengthText(section.Length, unit),
            QString::number(double(model.MinSectionTimes[n].SectionTime) / 1000.0 / double(sessionTimeUnit(model)), 'f', 4),
            kind.contains(u'S') ? u"Y"_s : QString(), kind.contains(u'L') ? u"Y"_s : QString(),
            kind.contains(u'T') ? u"Y"_s : QString(), kind.contains(u'P') ? u"Y"_s : QString(),
            kind.contains(u'I') ? u"Y"_s : QString(), kind.contains(u'C') ? u"Y"_s : QString()};
        for (int col = 0; col < cells.size(); ++col)
            trackEditorSetCell(m_sgdSections, row, col, cells.at(col));
        ++row;
    }
    m_sgdSections->setRowCount(row == 0 ? 1 : row + 1);
    m_sgdTimeLines->resizeColumnsToContents();
    m_sgdSections->resizeColumnsToContents();
}

void TfrmSetup::refreshTrackEditor()
{
    if (m_sgdSections && m_sgdSections->isVisible())
        tabTrackEditorShow(false);
}

void TfrmSetup::ApplyTimelinetoSections()
{
    LiveSession &session = m_main.session();
    bool applied = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        applied = ApplyTimelineToSections(session.model());
    }
    if (!applied) {
        ShowUserMessage(UserMessageKind::Information, u"No timing lines."_s);
        return;
    }
    tabTrackEditorShow(false);
}

} // namespace vantrel
