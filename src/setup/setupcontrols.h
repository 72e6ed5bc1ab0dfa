#pragma once

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>

#include <functional>

namespace vantrel {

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
