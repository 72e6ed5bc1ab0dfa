#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace vantrel {

class TfrmGraphAnalysis;
class TfrmMain;

// The setup window's Graphing tab (`tabGraphing`): it keeps no values of its own. Each control
// mirrors an option item of the first graph window (`frmGraphAnalysis`); a choice here clicks
// that item, so the graph applies it as from its own menu. The graph does not call back: the
// tab copies the graph's state when it is shown. Owned by the setup window; main thread.
class SetupGraphingTab : public QObject
{
public:
    SetupGraphingTab(TfrmMain &main, QWidget *page);

    // The resync: every control from the graph window's items and values, then the visibility.
    // Without a graph window only the graph type goes back to its first button.
    void tabGraphingShow();
    // The chosen graph type's item is clicked, then the type-bound controls follow it.
    void SetGraphAnalysisType();
    // Max Laps, Line Width and Point Size: a whole number becomes the graph's value and the
    // graph applies it; any other text changes nothing.
    void edtMaxLapsExit();
    void edtLineWidthExit();
    void edtPointSizeExit();
    // The section list is a single choice; the graph analyses the chosen section, or "Section
    // not found." when its menu does not offer it.
    void selectSection(QListWidgetItem *entry);

    QButtonGroup *graphType() const { return m_rdoGraphType; }
    QButtonGroup *baseLap() const { return m_rdoBaseLap; }
    QButtonGroup *compareLap() const { return m_rdoCompareLap; }
    QButtonGroup *gapBase() const { return m_rdoGapAnalysisBaseLap; }
    QListWidget *sectionList() const { return m_sectionList; }

private:
    TfrmGraphAnalysis *graph() const;
    QAction *graphItem(const QString &name) const;
    void clickItem(const QString &name);
    void radioClicked(QButtonGroup *group, int id);
    void updateVisibility();
    void fillSections();

    TfrmMain &m_main;
    QWidget *m_page;
    QButtonGroup *m_rdoGraphType = nullptr;
    QButtonGroup *m_rdoBaseLap = nullptr;
    QButtonGroup *m_rdoCompareLap = nullptr;
    QButtonGroup *m_rdoGapAnalysisBaseLap = nullptr;
    QGroupBox *m_baseLapBox = nullptr;
    QGroupBox *m_compareLapBox = nullptr;
    QGroupBox *m_gapBaseBox = nullptr;
    QLineEdit *m_edtMaxLaps = nullptr;
    QLineEdit *m_edtLineWidth = nullptr;
    QLineEdit *m_edtPointSize = nullptr;
    QWidget *m_labMaxLaps = nullptr;
    QPushButton *m_btnSetMinMax = nullptr;
    QPushButton *m_btnAddVirtualCar = nullptr;
    QListWidget *m_sectionList = nullptr;
};

} // namespace vantrel
