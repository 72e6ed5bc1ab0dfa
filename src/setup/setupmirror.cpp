/*
 * Keeps check boxes and radio groups in step with the menu actions they stand for, in both
 * directions. addCheck and addRadio register a control and connect its signal, so a user's change
 * looks the action up afresh and sets or triggers it. load goes the other way and copies each
 * action's state into its control.
 */
#include "setup/setupmirror.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QSignalBlocker>


namespace vantrel {

void SetupMirror::addCheck(QCheckBox *box, Lookup lookup, const QString &itemName, MirrorForm form,
    Apply apply, bool followVisibility)
{
    m_checks.append({box, std::move(lookup), itemName, form, std::move(apply), followVisibility});
    // The lambda keeps an index, not a reference, because a later append may move the list's
    // entries. Entries are only appended, so the index stays valid.
    const qsizetype index = m_checks.size() - 1;
    connect(box, &QCheckBox::toggled, this,
        [this, index](bool checked) { checkChanged(m_checks.at(index), checked); });
}

void SetupMirror::checkChanged(const Check &check, bool checked)
{
    QAction *item = check.lookup ? check.lookup(check.itemName) : nullptr;
    if (!item)
        return;
    switch (check.form) {
    case MirrorForm::SetAndApply:
    case MirrorForm::Inverted:
        item->setChecked(check.form == MirrorForm::Inverted ? !checked : checked);
        if (check.apply)
            check.apply(item);
        break;
    case MirrorForm::Click:
        // trigger flips a checkable item by itself, so checked is not handed over: box and item
        // have to agree before the click, which load sees to.
        item->trigger();
        break;
    }
}

void SetupMirror::addRadio(
    QButtonGroup *group, Lookup lookup, const QStringList &itemNames, Apply apply)
{
    m_radios.append({group, lookup, itemNames});
    connect(group, &QButtonGroup::idClicked, this, [lookup, itemNames, apply](int id) {
        // Button ids serve as positions in itemNames; the ids Qt gives out by itself are negative
        // and stop here.
        if (id < 0 || id >= itemNames.size())
            return;
        QAction *item = lookup ? lookup(itemNames.at(id)) : nullptr;
        if (!apply) {
            if (item)
                item->trigger();
            return;
        }
        // Checked, never toggled: choosing the button that is already on keeps its item on.
        if (item)
            item->setChecked(true);
        apply(item);
    });
}

void SetupMirror::load()
{
    for (const Check &check : std::as_const(m_checks)) {
        QAction *item = check.lookup ? check.lookup(check.itemName) : nullptr;
        if (!check.box || !item)
            continue;
        const QSignalBlocker blocker(check.box);
        check.box->setChecked(
            check.form == MirrorForm::Inverted ? !item->isChecked() : item->isChecked());
        if (check.followVisibility)
            check.box->setVisible(item->isVisible());
    }
    for (const Radio &radio : std::as_const(m_radios)) {
        if (!radio.group)
            continue;
        for (qsizetype i = 0; i < radio.itemNames.size(); ++i) {
            QAction *item = radio.lookup ? radio.lookup(radio.itemNames.at(i)) : nullptr;
            QAbstractButton *button = radio.group->button(int(i));
            if (item && button && item->isChecked()) {
                const QSignalBlocker blocker(radio.group);
                button->setChecked(true);
                break;
            }
        }
    }
}

} // namespace vantrel
