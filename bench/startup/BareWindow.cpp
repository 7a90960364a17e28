// The yardstick of the start-up benchmark: a bare Qt window of Skinwell's size, nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare");
    window.setFixedSize(700, 500);
    window.show();
    return app.exec();
}
