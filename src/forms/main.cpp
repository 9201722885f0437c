#include "AnimPreviewUnit.h"
#include "EditUnit.h"
#include "FrameInfoUnit.h"
#include "MainUnit.h"
#include "MessageBoxes.h"
#include "NewLibUnit.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    try {
        // The five windows are created once, in this order, and live as long as the program.
        TMainForm mainForm;
        TEditForm editForm(&mainForm);
        TNewLibForm newLibForm(&mainForm);
        TAnimPreviewForm animPreviewForm(&mainForm);
        TFrameInfoForm frameInfoForm(&mainForm);
        mainForm.SetEditForm(&editForm);
        mainForm.SetNewLibForm(&newLibForm);
        mainForm.show();
        return application.exec();
    } catch (const std::exception& error) {
        Forms::ShowError(nullptr, QString::fromLocal8Bit(error.what()));
        return 0;
    }
}
