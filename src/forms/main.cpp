#include "EditUnit.h"
#include "EditorCommandLine.h"
#include "MainUnit.h"
#include "MessageBoxes.h"
#include "NewLibUnit.h"

#include <QApplication>

#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    // Answered before QApplication, which needs a display.
    if (const std::optional<int> code = Forms::AnswerWithoutWindow(argc, argv, std::cout)) {
        return *code;
    }
    QApplication application(argc, argv);
    // Where QSettings keeps what the windows remember.
    QApplication::setOrganizationName(QStringLiteral("zentab"));
    QApplication::setApplicationName(QStringLiteral("zentab-editor"));
    try {
        // The windows are created once and live as long as the program. The editor creates
        // and keeps the preview and help windows it opens.
        TMainForm mainForm;
        TEditForm editForm(&mainForm);
        TNewLibForm newLibForm(&mainForm);
        mainForm.SetEditForm(&editForm);
        mainForm.SetNewLibForm(&newLibForm);
        mainForm.show();
        // A library named on the command line is opened as the kind its extension names.
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) {
            mainForm.OpenLibraryFile(arguments.at(1));
        }
        return application.exec();
    } catch (const std::exception& error) {
        Forms::ShowError(nullptr, QString::fromLocal8Bit(error.what()));
        return 0;
    }
}
