/*
 * Fills a dialog with the differences between two libraries and enlarged pictures of the objects
 * whose pixels changed. ShowChanges computes the diff and composes the pictures first, then fills
 * both lists from it. Choosing a change line moves the picture list to the same object, and that
 * list's row signal in turn shows the picture. Rows serve directly as indexes, so the lists, the
 * diff and the pictures must keep the same order.
 */
#include "CompareUnit.h"

#include "ui_CompareUnit.h"

#include "editor/CGfxBuilder.h"

#include <QPixmap>

#include <algorithm>

namespace {

/// The picture as a QImage of its own (a deep copy of the pixels).
QImage ToImage(const EditorBrin::SRgbaPicture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    for (int32_t y = 0; y < picture.height; ++y) {
        // The source rows lie back to back, width elements each; the factor 4 turns pixels into
        // bytes.
        std::copy_n(reinterpret_cast<const uchar*>(picture.pixels.data() +
                                                   static_cast<size_t>(y) * picture.width),
                    static_cast<size_t>(picture.width) * 4, image.scanLine(y));
    }
    return image;
}

/// A zoom that makes small pictures big enough to see, at most 8 times.
int ZoomOf(const QImage& image) {
    // The width is divided by three because old, new and difference pictures share the row. A 96 x
    // 32 image gives side 32 and zoom 192 / 32 = 6; a side above 192 divides to 0 and is raised to
    // 1.
    const int side = std::max(image.width() / 3, image.height());
    return std::clamp(192 / std::max(side, 1), 1, 8);
}

} // namespace

TCompareForm::TCompareForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCompareForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("CompareForm"));
    connect(ui->btn_close, &QPushButton::clicked, this, &TCompareForm::accept);
    connect(ui->lb_changes, &QListWidget::currentRowChanged, this, &TCompareForm::lb_changesChange);
    connect(ui->lb_pictures, &QListWidget::currentRowChanged, this,
            &TCompareForm::lb_picturesChange);
}

TCompareForm::~TCompareForm() = default;

void TCompareForm::ShowChanges(const QString& summary, const EditorBrin::CGfxBuilder& before,
                               const EditorBrin::CGfxBuilder& after,
                               EditorBrin::ELibraryKind kind) {
    diff = EditorBrin::DiffLibraries(before, after, kind);
    pictures.clear();
    // One picture per handle, in the order of pixelsChanged, which the rows of lb_pictures repeat.
    for (const uint32_t handle : diff.pixelsChanged) {
        pictures.push_back(ToImage(
            EditorBrin::ComposeDiffPicture(EditorBrin::ObjectPicture(before, kind, handle),
                                           EditorBrin::ObjectPicture(after, kind, handle))));
    }
    ui->l_summary->setText(
        diff.Same() ? summary + QStringLiteral(": no changes.")
                    : summary + QStringLiteral(": %1 changes, %2 objects with changed pixels.")
                                    .arg(diff.lines.size())
                                    .arg(diff.pixelsChanged.size()));
    ui->lb_changes->clear();
    for (const EditorBrin::SDiffLine& line : diff.lines) {
        ui->lb_changes->addItem(QString::fromStdString(line.text));
    }
    ui->lb_pictures->clear();
    for (const uint32_t handle : diff.pixelsChanged) {
        ui->lb_pictures->addItem(QStringLiteral("Object %1").arg(handle));
    }
    // Row -1 clears the picture left from an earlier comparison when no pixels changed.
    ShowPicture(diff.pixelsChanged.empty() ? -1 : 0);
    if (!diff.pixelsChanged.empty()) {
        ui->lb_pictures->setCurrentRow(0);
    }
}

void TCompareForm::lb_changesChange() {
    // The pictures of the chosen line's object, when its pixels changed.
    const int row = ui->lb_changes->currentRow();
    if (row < 0 || row >= static_cast<int>(diff.lines.size())) {
        return;
    }
    const EditorBrin::SDiffLine& line = diff.lines[static_cast<size_t>(row)];
    // Texture lines leave before the handle lookup, so their handle cannot select an object's
    // picture by coincidence.
    if (line.part == EditorBrin::EDiffPart::Textures ||
        line.part == EditorBrin::EDiffPart::Texture) {
        return;
    }
    // The position in pixelsChanged is also the picture's row; an object without changed pixels
    // leaves the selection as it is.
    const auto found = std::find(diff.pixelsChanged.begin(), diff.pixelsChanged.end(), line.handle);
    if (found != diff.pixelsChanged.end()) {
        ui->lb_pictures->setCurrentRow(static_cast<int>(found - diff.pixelsChanged.begin()));
    }
}

void TCompareForm::lb_picturesChange() {
    ShowPicture(ui->lb_pictures->currentRow());
}

void TCompareForm::ShowPicture(int row) {
    // A list without a current row reports -1, which empties the label.
    if (row < 0 || row >= static_cast<int>(pictures.size())) {
        ui->img_picture->setPixmap(QPixmap());
        return;
    }
    const QImage& image = pictures[static_cast<size_t>(row)];
    const int zoom = ZoomOf(image);
    // Fast transformation with a whole factor keeps pixels as sharp squares, so single changed
    // pixels stay visible.
    ui->img_picture->setPixmap(
        QPixmap::fromImage(image.scaled(image.width() * zoom, image.height() * zoom,
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}
