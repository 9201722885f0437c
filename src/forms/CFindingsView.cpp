/*
 * Shows build findings as a flat table that can be sorted and filtered. SetFindings moves the
 * vector into CFindingsModel, which makes cell texts and sort keys on request; CFindingsFilter
 * sits between that model and the view and decides which rows appear and in what order. Indexes
 * that come from the view therefore belong to the filter and must be mapped back before they
 * address the vector. The severity buttons and the filter text write to the filter's fields and
 * then have it run again, while the counts are taken from the whole vector.
 */
#include "CFindingsView.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <limits>
#include <utility>

using EditorBrin::EFindingSeverity;
using EditorBrin::SBuildFinding;

namespace {

/// The role under which the model gives each cell's sort key.
constexpr int kSortRole = Qt::UserRole;

QString FromBytes(const Basic::CCharString& text) {
    return QString::fromUtf8(text.GetText());
}

/// "7", "2..5" for a range of handles, "3, frame 1" or "3, frames 1..4" for animation entries.
QString HandleText(const SBuildFinding& finding) {
    if (!finding.handle) {
        return QString();
    }
    // The distance from the first to the last item covered. A count of 0 is treated like 1, since
    // the subtraction would wrap. Handle 2 with count 4 gives last = 3 and the text "2..5".
    const uint64_t last = finding.count > 0 ? finding.count - 1 : 0;
    // With a frame present, the count runs over frames and the handle stays fixed: handle 3, frame
    // 1 and count 4 give "3, frames 1..4".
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

    // The members must change between the begin and end calls: the reset makes the filter model
    // drop its row mapping, which would otherwise refer to rows of the old vector.
    void SetFindings(std::vector<SBuildFinding> given, const QString& sourceDirectory) {
        beginResetModel();
        findings = std::move(given);
        directory = sourceDirectory;
        // The closing slash keeps a directory "/p/src" from matching a file in "/p/src2". An empty
        // directory gives an empty prefix, with which data() leaves paths whole.
        prefix = sourceDirectory.isEmpty() || sourceDirectory.endsWith(QLatin1Char('/'))
                     ? sourceDirectory
                     : sourceDirectory + QLatin1Char('/');
        endResetModel();
    }
    const std::vector<SBuildFinding>& GetFindings() const { return findings; }

    // A valid parent is a cell, and cells have no children; this keeps the tree view flat.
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
        // An empty value for notes leaves them in the view's normal text colour.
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
        if (role == kSortRole) {
            return SortKey(finding, index.column());
        }
        // Tool tips pass through the same switch as the displayed text, so the two differ just in
        // the source column.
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
            // With the prefix "/p/src/", the path "/p/src/a/b.wav" is displayed as "a/b.wav"; a
            // path outside the directory stays whole, as does the tool tip.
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

    const QString& GetSourceDirectory() const { return directory; }

private:
    // Keys keep a type that suits the column. Handles compare as numbers, so 9 comes before 10,
    // which as text would be the other way round. Paths are compared whole, not in their shortened
    // form.
    static QVariant SortKey(const SBuildFinding& finding, int column) {
        switch (column) {
        case CFindingsView::ColumnSeverity:
            return static_cast<int>(finding.severity); // errors, warnings, notes
        case CFindingsView::ColumnCode:
            return QString::fromLatin1(EditorBrin::FindingCodeName(finding.code));
        case CFindingsView::ColumnHandle:
            // By number; findings without a handle after those with one.
            return finding.handle ? static_cast<qlonglong>(*finding.handle)
                                  : std::numeric_limits<qlonglong>::max();
        case CFindingsView::ColumnSource:
            return FromBytes(finding.path);
        case CFindingsView::ColumnText:
            return FromBytes(finding.text);
        default:
            return {};
        }
    }

    std::vector<SBuildFinding> findings;
    QString directory;
    QString prefix; ///< the built directory and '/'
};

/// The rows shown: sorted (errors first, ties in the build's order) and filtered by the
/// severity buttons and the filter text.
class CFindingsFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    bool shown[3] = {true, true, true}; ///< by EFindingSeverity
    QString text;

    // The proxy does not notice writes to shown or text, so this must follow any change to them.
    // It also makes the protected invalidateFilter reachable for the view.
    void Refilter() { invalidateFilter(); }

protected:
    // For a descending sort the proxy calls this with the two rows swapped. The tie-break reverses
    // its row comparison to cancel that: with equal keys in rows 3 and 5, the call is lessThan(5,
    // 3), which returns true and puts row 3 first.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(kSortRole);
        const QVariant b = right.data(kSortRole);
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less) {
            return true;
        }
        if (order == QPartialOrdering::Greater) {
            return false;
        }
        // Equal keys keep the build's order, whichever way the column is sorted.
        return sortOrder() == Qt::AscendingOrder ? left.row() < right.row()
                                                 : left.row() > right.row();
    }

    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QAbstractItemModel* model = sourceModel();
        // The sort key of the severity column is the enum's number, which serves here as the index
        // into shown.
        const int severity =
            model->index(row, CFindingsView::ColumnSeverity, parent).data(kSortRole).toInt();
        if (severity < 0 || severity > 2 || !shown[severity]) {
            return false;
        }
        if (text.isEmpty()) {
            return true;
        }
        // The search reads the tool tip texts, so it also matches the directory part of a path
        // that the source column leaves out.
        for (int column = 0; column < CFindingsView::ColumnCount; ++column) {
            const QModelIndex index = model->index(row, column, parent);
            if (index.data(Qt::ToolTipRole).toString().contains(text, Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    }
};

CFindingsView::CFindingsView(QWidget* parent)
    : QTreeView(parent), findingsModel(new CFindingsModel(this)),
      filterModel(new CFindingsFilter(this)) {
    filterModel->setSourceModel(findingsModel);
    setModel(filterModel);
    setSortingEnabled(true);
    // The proxy remembers this order and applies it again after each model reset, so SetFindings
    // need not sort.
    sortByColumn(ColumnSeverity, Qt::AscendingOrder);
    setRootIsDecorated(false);
    // Lets the tree take one row's height for all of them instead of measuring each, which matters
    // with long lists.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            // The clicked row counts sorted and filtered rows: row 0 on screen may be element 7 of
            // the vector. The signal carries a reference into that vector, so a slot must copy
            // whatever it needs after another SetFindings.
            const int row = filterModel->mapToSource(index).row();
            emit FindingChosen(findingsModel->GetFindings()[static_cast<size_t>(row)]);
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
    ShowCounts();
}

void CFindingsView::AttachControls(QAbstractButton* errors, QAbstractButton* warnings,
                                   QAbstractButton* notes, QLineEdit* filter) {
    // The order has to follow the numbers of EFindingSeverity, because a position in this array is
    // cast to that enum below and in ShowCounts.
    severityButtons = {errors, warnings, notes};
    for (size_t severity = 0; severity < severityButtons.size(); ++severity) {
        QAbstractButton* button = severityButtons[severity];
        button->setCheckable(true);
        // Done before connecting, so checking the button does not run the filter; shown already
        // starts with all three set to true.
        button->setChecked(true);
        connect(button, &QAbstractButton::toggled, this, [this, severity](bool on) {
            SetSeverityShown(static_cast<EFindingSeverity>(severity), on);
        });
    }
    filter->setClearButtonEnabled(true);
    connect(filter, &QLineEdit::textChanged, this, &CFindingsView::SetFilterText);
    // Gives the buttons the counts of findings set earlier; SetFindings updates them later, so the
    // two may be called in either order.
    ShowCounts();
}

// Changes the rows alone: a direct call leaves the checked state of the matching button as it was.
void CFindingsView::SetSeverityShown(EFindingSeverity severity, bool shown) {
    filterModel->shown[static_cast<int>(severity)] = shown;
    filterModel->Refilter();
}

void CFindingsView::SetFilterText(const QString& text) {
    filterModel->text = text;
    filterModel->Refilter();
}

int CFindingsView::CountOf(EFindingSeverity severity) const {
    return static_cast<int>(std::count_if(
        GetFindings().begin(), GetFindings().end(),
        [severity](const SBuildFinding& finding) { return finding.severity == severity; }));
}

void CFindingsView::ShowCounts() {
    // The first pointer stands for all three, as AttachControls sets them together. Without
    // controls there are no captions to update.
    if (severityButtons[0] == nullptr) {
        return;
    }
    static const char* const names[] = {"Errors", "Warnings", "Notes"};
    for (size_t severity = 0; severity < severityButtons.size(); ++severity) {
        severityButtons[severity]->setText(
            QStringLiteral("%1 %2")
                .arg(QString::fromLatin1(names[severity]))
                .arg(CountOf(static_cast<EFindingSeverity>(severity))));
    }
}

const std::vector<SBuildFinding>& CFindingsView::GetFindings() const {
    return findingsModel->GetFindings();
}

const QString& CFindingsView::GetSourceDirectory() const {
    return findingsModel->GetSourceDirectory();
}

QSize CFindingsView::sizeHint() const {
    return {QTreeView::sizeHint().width(), HeightForRows(4)};
}

QSize CFindingsView::minimumSizeHint() const {
    return {QTreeView::minimumSizeHint().width(), HeightForRows(1)};
}

// Adds up header, rows, both frame edges and a horizontal scroll bar, whose space is reserved even
// while it is hidden so that it takes none from the rows. With a header of 24, a font height of
// 16, a frame of 1 and a bar of 14, four rows need 24 + 72 + 2 + 14 = 112.
int CFindingsView::HeightForRows(int rows) const {
    return header()->sizeHint().height() + rows * (fontMetrics().height() + 2) + 2 * frameWidth() +
           horizontalScrollBar()->sizeHint().height();
}
