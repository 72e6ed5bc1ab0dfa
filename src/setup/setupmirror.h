#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;

namespace vantrel {

// How a setup control hands its change to the option it mirrors.
enum class MirrorForm {
    SetAndApply, // the item takes the box's check, then the owner applies it
    Inverted, // a "hide" item: the item takes the opposite of the box, then the owner applies it
    Click, // the item's own click runs: it flips itself and runs its handler
};

// The one road by which the setup window's boxes mirror check items of other windows: each box
// finds its item by object name through its owner's lookup when it is loaded or clicked, so an
// owner built later, or rebuilt by a template, is found again. Loading sets every box from its
// item with the box's signals blocked: a reload is never a click. Owned by the setup window;
// main thread.
class SetupMirror : public QObject
{
public:
    using Lookup = std::function<QAction *(const QString &name)>;
    using Apply = std::function<void(QAction *item)>;

    explicit SetupMirror(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // box mirrors the item named itemName of lookup's owner; apply is the owner's apply routine
    // for the set-and-apply and inverted forms. With followVisibility the box is shown only
    // while the item is.
    void addCheck(QCheckBox *box, Lookup lookup, const QString &itemName, MirrorForm form,
        Apply apply = {}, bool followVisibility = false);
    // A radio group whose button i stands for item itemNames[i]; choosing a button clicks its
    // item, or, with apply, checks it (its menu group unchecks the others) and runs apply.
    // Loading checks the first button whose item is checked (none: unchanged).
    void addRadio(
        QButtonGroup *group, Lookup lookup, const QStringList &itemNames, Apply apply = {});

    // Every control from its item; controls whose item is missing keep their state.
    void load();

private:
    struct Check
    {
        QPointer<QCheckBox> box;
        Lookup lookup;
        QString itemName;
        MirrorForm form;
        Apply apply;
        bool followVisibility;
    };
    struct Radio
    {
        QPointer<QButtonGroup> group;
        Lookup lookup;
        QStringList itemNames;
    };

    void checkChanged(const Check &check, bool checked);

    QList<Check> m_checks;
    QList<Radio> m_radios;
};

} // namespace vantrel
