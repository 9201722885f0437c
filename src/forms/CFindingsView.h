#pragma once

#include "editor/SBuildFinding.h"

#include <QTreeView>

#include <vector>

class CFindingsModel;

/// The findings of the last build, one row each with its severity, code, handle, source file
/// and text, in the order the build made them; those the build log does not print included.
/// A double click on a row reports its finding.
class CFindingsView : public QTreeView {
    Q_OBJECT

public:
    enum EColumn {
        ColumnSeverity,
        ColumnCode,
        ColumnHandle,
        ColumnSource,
        ColumnText,
        ColumnCount
    };

    explicit CFindingsView(QWidget* parent = nullptr);

    /// Shows findings of a build of sourceDirectory; source files below it are shown by their
    /// path from there (the whole path is the row's tool tip).
    void SetFindings(std::vector<EditorBrin::SBuildFinding> findings,
                     const QString& sourceDirectory);
    const std::vector<EditorBrin::SBuildFinding>& GetFindings() const;
    /// A few rows high, and at least one: the build log above it keeps the larger part.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The user double-clicked the row of finding.
    void FindingChosen(const EditorBrin::SBuildFinding& finding);

private:
    /// The height that shows the header and rows rows.
    int HeightForRows(int rows) const;

    CFindingsModel* findingsModel;
};
