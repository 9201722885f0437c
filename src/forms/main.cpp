#include "EditUnit.h"
#include "MainUnit.h"
#include "MessageBoxes.h"
#include "NewLibUnit.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    try {
        // The windows are created once and live as long as the program. The editor creates
        // and keeps the preview and help windows it opens.
        TMainForm mainForm;
        TEditForm editForm(&mainForm);
        TNewLibForm newLibForm(&mainForm);
        mainForm.SetEditForm(&editForm);
        mainForm.SetNewLibForm(&newLibForm);
        mainForm.show();
        return application.exec();
    } catch (const std::exception& error) {
        Forms::ShowError(nullptr, QString::fromLocal8Bit(error.what()));
        return 0;
    }
}
