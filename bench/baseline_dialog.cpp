// A bare Qt Widgets dialog with the same controls as Chronex's window and nothing behind them:
// what any Qt program showing this window costs to start, as the yardstick for Chronex.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>

namespace {

QComboBox* ServerList(QWidget* parent) {
    QStringList hosts = {
        "time.nist.gov",       "time-a-g.nist.gov",   "time-b-g.nist.gov",   "time-c-g.nist.gov",
        "time-d-g.nist.gov",   "time-e-g.nist.gov",   "time-a-wwv.nist.gov", "time-b-wwv.nist.gov",
        "time-c-wwv.nist.gov", "time-d-wwv.nist.gov", "time-e-wwv.nist.gov", "utcnist.colorado.edu",
    };
    hosts.sort();
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(hosts);
    combo->setCurrentIndex(combo->findText("time.nist.gov"));
    combo->lineEdit()->setMaxLength(100);
    return combo;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QDialog dialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle("Chronex v1.08");
    dialog.resize(642, 190);
    // A window icon of the same size as Chronex's, drawn rather than loaded.
    QPixmap icon(256, 256);
    icon.fill(QColor(0, 96, 128));
    dialog.setWindowIcon(QIcon(icon));

    // Absolute places, in template order (which is the tab order).
    auto* synchronise = new QPushButton("Synchronise time", &dialog);
    synchronise->setGeometry(372, 136, 148, 29);
    synchronise->setDefault(true);
    auto* exit = new QPushButton("Exit", &dialog);
    exit->setGeometry(528, 136, 100, 29);
    QObject::connect(exit, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* status = new QLabel(&dialog);
    status->setGeometry(24, 87, 600, 17);
    auto* serverLabel = new QLabel("SNTP server:", &dialog);
    serverLabel->setGeometry(20, 29, 100, 17);
    ServerList(&dialog)->setGeometry(132, 25, 492, 26);
    auto* hourly = new QCheckBox("Synchronise time every hour", &dialog);
    hourly->setGeometry(24, 136, 252, 21);

    dialog.exec();
    return 0;
}
