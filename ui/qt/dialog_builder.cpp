#include "dialog_builder.h"

#include "dialog_units.h"
#include "fitting_line_edit.h"
#include "icons.h"
#include "status_line.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "word_order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QString Text(const wchar_t* text) {
    return QString::fromWCharArray(text);
}

Qt::WindowFlags WindowFlagsOf(const DialogTemplate& dialog) {
    // An application window has its own task-bar entry; other dialogs belong to their owner.
    Qt::WindowFlags flags = (dialog.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (dialog.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialog.style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (dialog.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Sorted as the list keeps it: in word order, after the entries it equals.
void AddString(QComboBox* box, const QString& text, bool sorted) {
    int at = box->count();
    if (sorted) {
        at = 0;
        while (at < box->count() && CompareWords(box->itemText(at), text) <= 0)
            ++at;
    }
    box->insertItem(at, text);
}

QComboBox* MakeComboBox(const ControlTemplate& control, QWidget* parent) {
    auto* box = new QComboBox(parent);
    if (!(control.style & CBS_AUTOHSCROLL))
        box->setLineEdit(new FittingLineEdit(box));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(30);
    for (const char* entry : control.initData)
        AddString(box, QString::fromLatin1(entry), control.style & CBS_SORT);
    box->setCurrentIndex(-1);
    return box;
}

QLabel* MakeStatic(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(Text(control.text));
    // A static text the program addresses is one it rewrites: the dialog's status.
    if (control.id != IDC_STATIC)
        PresentAsStatusLine(label);
    label->setParent(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* MakeIcon(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int size = parent->style()->pixelMetric(QStyle::PM_LargeIconSize);
    label->setPixmap(ToQIcon(AfxLoadIcon(UINT(control.image))).pixmap(size, size));
    // The dialogs show the program's own icon: it is named after the program.
    label->setAccessibleName(QString::fromStdWString(AfxGetAppName()));
    return label;
}

// The text as shown: a mnemonic's ampersand gone, a doubled one single.
QString WithoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// A control without a caption of its own (the combo box) is named by the static text just
// before it in the template, as the desktop's dialogs name theirs; the text's mnemonic, if it
// has one, moves the focus to it. A button or check box keeps its own caption as its name.
bool TakesItsNameFromALabel(const ControlTemplate& control) {
    return control.kind == ControlKind::ComboBox && (control.style & WS_TABSTOP);
}

void Label(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    // Qt ties the combo box itself to its label; its edit field is named after it as well.
    if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->lineEdit())
        box->lineEdit()->setAccessibleName(WithoutMnemonic(label->text()));
}

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent,
                     const std::function<void(int)>& clicked) {
    switch (control.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(Text(control.text), parent);
        button->setAutoDefault(true);
        button->setDefault(control.style & BS_DEFPUSHBUTTON);
        QObject::connect(button, &QPushButton::clicked,
                         [clicked, id = control.id] { clicked(id); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(Text(control.text), parent);
        QObject::connect(box, &QCheckBox::clicked, [clicked, id = control.id] { clicked(id); });
        return box;
    }
    case ControlKind::Static: return MakeStatic(control, parent);
    case ControlKind::Icon: return MakeIcon(control, parent);
    case ControlKind::ComboBox: return MakeComboBox(control, parent);
    }
    return nullptr;
}

void Place(QWidget* widget, const ControlTemplate& control, const DialogBaseUnits& units) {
    QRect area = MapDialogRect(units, control.x, control.y, control.width, control.height);
    // A combo box's height includes its dropped-down list; an icon keeps its own size.
    if (control.kind == ControlKind::ComboBox)
        area.setHeight(widget->sizeHint().height());
    if (control.kind == ControlKind::Icon)
        area.setSize(widget->sizeHint());
    widget->setGeometry(area);
}

} // namespace

std::map<int, QWidget*> BuildDialog(const DialogTemplate& dialog, QDialog* window,
                                    const std::function<void(int)>& clicked) {
    window->setWindowFlags(WindowFlagsOf(dialog));
    window->setWindowTitle(Text(dialog.caption));
    const QFont font = DialogFont(dialog);
    window->setFont(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    const QSize size = MapDialogRect(units, 0, 0, dialog.width, dialog.height).size();
    if (dialog.style & WS_THICKFRAME)
        window->resize(size);
    else
        window->setFixedSize(size);

    std::map<int, QWidget*> controls;
    QWidget* previousStop = nullptr;
    QLabel* previousText = nullptr;
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = MakeControl(control, window, clicked);
        Place(widget, control, units);
        if (previousText != nullptr && TakesItsNameFromALabel(control))
            Label(previousText, widget);
        previousText = control.kind == ControlKind::Static ? static_cast<QLabel*>(widget) : nullptr;
        if (control.style & WS_TABSTOP) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousStop != nullptr)
                QWidget::setTabOrder(previousStop, widget);
            previousStop = widget;
        } else if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.id != IDC_STATIC)
            controls[control.id] = widget;
    }
    return controls;
}
