// Skinwell: installs, removes and downloads liveries of the vendor's add-on aircraft for FS9 and FSX.
#include <QApplication>

#include "app/Unit1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    skinwell::TForm1 form;
    form.show();
    return app.exec();
}
