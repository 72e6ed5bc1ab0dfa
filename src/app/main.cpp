#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Gadrel"));
    QApplication::setApplicationName(QStringLiteral("Vantrel"));

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Vantrel"));
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
