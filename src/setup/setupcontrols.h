#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>

namespace vantrel {

// The setup window's controls, named as the settings files and the handlers know them.
inline QLineEdit *setupLineEdit(const QString &name, int maximumWidth = 0)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    if (maximumWidth > 0)
        edit->setMaximumWidth(maximumWidth);
    return edit;
}

inline QPushButton *setupButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAutoDefault(false); // Enter belongs to the edit that has the focus
    return button;
}

inline QCheckBox *setupCheckBox(const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

inline QLabel *setupCaption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// A label that stands for a colour and opens that colour's dialog when clicked (or double
// clicked, as each swatch has always been used). Main thread.
class SwatchLabel : public QLabel
{
public:
    using QLabel::QLabel;

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QLabel::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QLabel::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && onDoubleClick)
            onDoubleClick();
    }
};

// Hands the events of the objects it is installed on to a callback; true from the callback
// takes the event. Main thread.
class SetupEventFilter : public QObject
{
public:
    SetupEventFilter(QObject *parent, std::function<bool(QObject *, QEvent *)> handler)
        : QObject(parent)
        , m_handler(std::move(handler))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return m_handler(watched, event);
    }

private:
    std::function<bool(QObject *, QEvent *)> m_handler;
};

// A combo box that fills its list as it opens, the way the local address list is read fresh
// each time. Main thread.
class DropDownComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    std::function<void()> onDropDown;

    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

} // namespace vantrel
