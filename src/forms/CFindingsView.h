#pragma once

#include "editor/SBuildFinding.h"

#include <QTreeView>

#include <vector>

#include <array>

class CFindingsModel;
class CFindingsFilter;
class QAbstractButton;
class QLineEdit;

/// The findings of the last build, one row each with its severity, code, handle, source file
/// and text; those the build log does not print included. Errors come first, then warnings,
/// then notes, each in the order the build made them; a click on a column header sorts by
/// it. Toggle buttons per severity (with their counts) and a filter text choose the rows
/// shown. A double click on a row reports its finding.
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
    /// The directory of the build the findings came from.
    const QString& GetSourceDirectory() const;
    /// The toggle buttons of errors, warnings and notes (their captions get the counts) and
    /// the filter text field; not owned.
    void AttachControls(QAbstractButton* errors, QAbstractButton* warnings, QAbstractButton* notes,
                        QLineEdit* filter);
    void SetSeverityShown(EditorBrin::EFindingSeverity severity, bool shown);
    /// Shows only the rows with text in one of their cells (any case); empty shows all.
    void SetFilterText(const QString& text);
    /// Findings of severity among all of the build, shown or not.
    int CountOf(EditorBrin::EFindingSeverity severity) const;
    /// A few rows high, and at least one: the build log above it keeps the larger part.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The user double-clicked the row of finding.
    void FindingChosen(const EditorBrin::SBuildFinding& finding);

private:
    /// The height that shows the header and rows rows.
    int HeightForRows(int rows) const;

    void ShowCounts();

    CFindingsModel* findingsModel;
    CFindingsFilter* filterModel;
    std::array<QAbstractButton*, 3> severityButtons{};
};
