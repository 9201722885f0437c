#include "CFindingsView.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QScrollBar>

#include <utility>

using EditorBrin::EFindingSeverity;
using EditorBrin::SBuildFinding;

namespace {

QString FromBytes(const Basic::CCharString& text) {
    return QString::fromUtf8(text.GetText());
}

/// "7", "2..5" for a range of handles, "3, frame 1" or "3, frames 1..4" for animation entries.
QString HandleText(const SBuildFinding& finding) {
    if (!finding.handle) {
        return QString();
    }
    const uint64_t last = finding.count > 0 ? finding.count - 1 : 0;
    if (finding.frame) {
        const int64_t frame = *finding.frame;
        return last == 0 ? QStringLiteral("%1, frame %2").arg(*finding.handle).arg(frame)
                         : QStringLiteral("%1, frames %2..%3")
                               .arg(*finding.handle)
                               .arg(frame)
                               .arg(frame + static_cast<int64_t>(last));
    }
    if (last == 0) {
        return QString::number(*finding.handle);
    }
    return QStringLiteral("%1..%2").arg(*finding.handle).arg(*finding.handle + last);
}

} // namespace

/// The rows of the view: a model over the findings, so that a build of many thousand sources
/// shows its findings without making an item for each.
class CFindingsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetFindings(std::vector<SBuildFinding> given, const QString& sourceDirectory) {
        beginResetModel();
        findings = std::move(given);
        prefix = sourceDirectory.isEmpty() || sourceDirectory.endsWith(QLatin1Char('/'))
                     ? sourceDirectory
                     : sourceDirectory + QLatin1Char('/');
        endResetModel();
    }
    const std::vector<SBuildFinding>& GetFindings() const { return findings; }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(findings.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : CFindingsView::ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount(QModelIndex())) {
            return {};
        }
        const SBuildFinding& finding = findings[static_cast<size_t>(index.row())];
        if (role == Qt::ForegroundRole) {
            switch (finding.severity) {
            case EFindingSeverity::Error:
                return QColor(Qt::red);
            case EFindingSeverity::Warning:
                return QColor(176, 96, 0);
            case EFindingSeverity::Note:
                return {};
            }
        }
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
            return {};
        }
        switch (index.column()) {
        case CFindingsView::ColumnSeverity:
            return QString::fromLatin1(EditorBrin::FindingSeverityName(finding.severity));
        case CFindingsView::ColumnCode:
            return QString::fromLatin1(EditorBrin::FindingCodeName(finding.code));
        case CFindingsView::ColumnHandle:
            return HandleText(finding);
        case CFindingsView::ColumnSource: {
            const QString path = FromBytes(finding.path);
            return role == Qt::DisplayRole && !prefix.isEmpty() && path.startsWith(prefix)
                       ? path.mid(prefix.size())
                       : path;
        }
        case CFindingsView::ColumnText:
            return FromBytes(finding.text);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        switch (section) {
        case CFindingsView::ColumnSeverity:
            return QStringLiteral("Severity");
        case CFindingsView::ColumnCode:
            return QStringLiteral("Code");
        case CFindingsView::ColumnHandle:
            return QStringLiteral("Handle");
        case CFindingsView::ColumnSource:
            return QStringLiteral("Source file");
        case CFindingsView::ColumnText:
            return QStringLiteral("Finding");
        default:
            return {};
        }
    }

private:
    std::vector<SBuildFinding> findings;
    QString prefix; ///< the built directory and '/'
};

CFindingsView::CFindingsView(QWidget* parent)
    : QTreeView(parent), findingsModel(new CFindingsModel(this)) {
    setModel(findingsModel);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit FindingChosen(findingsModel->GetFindings()[static_cast<size_t>(index.row())]);
        }
    });
}

void CFindingsView::SetFindings(std::vector<SBuildFinding> findings,
                                const QString& sourceDirectory) {
    findingsModel->SetFindings(std::move(findings), sourceDirectory);
    // The short columns fit their texts; the source and the text share what is left.
    for (const int column : {ColumnSeverity, ColumnCode, ColumnHandle}) {
        resizeColumnToContents(column);
    }
}

const std::vector<SBuildFinding>& CFindingsView::GetFindings() const {
    return findingsModel->GetFindings();
}

QSize CFindingsView::sizeHint() const {
    return {QTreeView::sizeHint().width(), HeightForRows(4)};
}

QSize CFindingsView::minimumSizeHint() const {
    return {QTreeView::minimumSizeHint().width(), HeightForRows(1)};
}

int CFindingsView::HeightForRows(int rows) const {
    return header()->sizeHint().height() + rows * (fontMetrics().height() + 2) + 2 * frameWidth() +
           horizontalScrollBar()->sizeHint().height();
}
