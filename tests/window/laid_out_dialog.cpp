// The Chronex dialog laid out under the style and platform theme this process's environment
// asks for (QT_STYLE_OVERRIDE, QT_QPA_PLATFORMTHEME), on the display it names. Prints what the
// style made of each control, one line each, for dialog_style_test.cpp to judge, then ends:
//   styles KEY...                     (those Qt can make)
//   style NAME                        (the one in use)
//   theme PLUGIN present|absent loaded|unloaded   (only where a platform theme is asked for)
//   window WIDTH HEIGHT
//   control CLASS X Y WIDTH HEIGHT HINT_WIDTH HINT_HEIGHT TEXT_LEFT TEXT_TOP TEXT_RIGHT
//       TEXT_BOTTOM LINE_HEIGHT KEY_RIGHT TEXT
// The text area is where the style draws the control's text (-1s for a control without one),
// KEY_RIGHT the right edge of its access key's letter there (-1 without one), all in pixels
// within the control. With a file name as its argument, a screenshot of the window is saved
// there.
#include "app/chronex_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <cstdio>
#include <dlfcn.h>

namespace {

struct TextArea {
    QRect area; // null without a text
    QString text;
};

// The button's label as the style places it: a check box's beside its indicator, a push
// button's within its bevel.
TextArea TextOf(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
    const QStyle::SubElement element =
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
    return {button->style()->subElementRect(element, &option, button), button->text()};
}

TextArea TextAreaOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return TextOf(button);
    if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !label->text().isEmpty())
        return {label->contentsRect(), label->text()};
    if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->lineEdit())
        return {box->lineEdit()->geometry(), box->currentText()};
    return {};
}

// The right edge of the letter after the text's single ampersand, measured from the start of
// the text as shown; -1 without an access key.
int KeyRight(const QString& text, const QFontMetrics& metrics) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                return metrics.horizontalAdvance(shown + text[i]);
        }
        shown += text[i];
    }
    return -1;
}

void PrintControl(QWidget* control) {
    const QRect place = control->geometry();
    const QSize hint = control->sizeHint();
    const TextArea text = TextAreaOf(control);
    QRect area(-1, -1, 1, 1); // left, top, right and bottom all -1
    int keyRight = -1;
    if (!text.area.isNull()) {
        area = text.area;
        const int key = KeyRight(text.text, control->fontMetrics());
        // A push button centres its text; a check box and a label start it at the left.
        const int start =
            qobject_cast<QPushButton*>(control) != nullptr
                ? area.center().x() -
                      control->fontMetrics().horizontalAdvance(QString(text.text).remove(u'&')) / 2
                : area.left();
        keyRight = key < 0 ? -1 : start + key;
    }
    std::printf("control %s %d %d %d %d %d %d %d %d %d %d %d %d %s\n",
                control->metaObject()->className(), place.x(), place.y(), place.width(),
                place.height(), hint.width(), hint.height(), area.left(), area.top(), area.right(),
                area.bottom(), control->fontMetrics().height(), keyRight,
                text.text.toUtf8().constData());
}

// Qt falls back to its own theme where the one asked for cannot load: only the plugin's being
// in the process tells.
void PrintTheme() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORMTHEME");
    if (asked.isEmpty())
        return;
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platformthemes/libq" +
                           QString::fromUtf8(asked) + ".so";
    void* loaded = ::dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY | RTLD_NOLOAD);
    std::printf("theme %s %s %s\n", plugin.toUtf8().constData(),
                QFile::exists(plugin) ? "present" : "absent", loaded ? "loaded" : "unloaded");
    if (loaded)
        ::dlclose(loaded);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CChronexDlg dlg;
    if (!dlg.Create() || !QTest::qWaitForWindowExposed(dlg.Window(), 60000)) {
        std::fprintf(stderr, "the dialog did not show\n");
        return 1;
    }
    std::printf("styles %s\n", QStyleFactory::keys().join(u' ').toUtf8().constData());
    std::printf("style %s\n", QApplication::style()->name().toUtf8().constData());
    PrintTheme();
    std::printf("window %d %d\n", dlg.Window()->width(), dlg.Window()->height());
    // Every control is a child of the window; its menu, a child too, is a window of its own.
    for (QWidget* child : dlg.Window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            PrintControl(child);
    if (argc > 1)
        dlg.Window()->grab().save(QString::fromLocal8Bit(argv[1]));
    std::fflush(stdout);
    dlg.DestroyWindow();
    return 0;
}
