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

    void SetFindings(std::vector<EditorBrin::SBuildFinding> findings);
    const std::vector<EditorBrin::SBuildFinding>& GetFindings() const;

signals:
    /// The user double-clicked the row of finding.
    void FindingChosen(const EditorBrin::SBuildFinding& finding);

private:
    CFindingsModel* findingsModel;
};
