#pragma once

#include "editor/LibraryDiff.h"
#include "editor/LibraryKind.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace Ui {
class TCompareForm;
}
namespace EditorBrin {
class CGfxBuilder;
}

/// The changes between two libraries: the lines of `zentab diff` and, for each object whose
/// pixels changed, its old and new pictures beside their difference.
class TCompareForm : public QDialog {
    Q_OBJECT

public:
    explicit TCompareForm(QWidget* parent = nullptr);
    ~TCompareForm() override;

    /// Shows what changed from before to after (libraries of kind); summary says which two
    /// they are. The pictures are made here, so the libraries need not outlive the call.
    void ShowChanges(const QString& summary, const EditorBrin::CGfxBuilder& before,
                     const EditorBrin::CGfxBuilder& after, EditorBrin::ELibraryKind kind);

    /// The pictures made by the last ShowChanges, one per row of lb_pictures.
    const std::vector<QImage>& Pictures() const { return pictures; }

private slots:
    void lb_changesChange();
    void lb_picturesChange();

private:
    void ShowPicture(int row);

    std::unique_ptr<Ui::TCompareForm> ui;
    EditorBrin::SLibraryDiff diff;
    std::vector<QImage> pictures;
};
