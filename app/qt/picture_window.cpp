#include "app/qt/picture_window.h"

#include <cairo.h>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "reader/source.h"

namespace seqlens {

namespace {

constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 6.0;

}  // namespace

PictureWindow::PictureWindow(CMidiSource& source, QWidget* parent)
    : QDialog(parent, Qt::Window), picture_(picture::buildPicture(source, {})) {
    setObjectName(QStringLiteral("picture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Picture - %1").arg(
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(source.context().sourcePath))).fileName()));
    pickSavePath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save picture"), QString(),
                                            QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
    };

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& name, const QString& caption, const QKeySequence& keys, auto action) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
        return button;
    };
    addButton(QStringLiteral("zoomIn"), QStringLiteral("Zoom &in"), QKeySequence::ZoomIn, [this] { zoomIn(); });
    addButton(QStringLiteral("zoomOut"), QStringLiteral("Zoom &out"), QKeySequence::ZoomOut, [this] { zoomOut(); });
    addButton(QStringLiteral("zoomReset"), QStringLiteral("&100%"), QKeySequence(Qt::CTRL | Qt::Key_0),
              [this] { setZoom(1.0); });
    buttons->addStretch();
    addButton(QStringLiteral("save"), QStringLiteral("&Save..."), QKeySequence::Save, [this] { save(); });

    view_ = new QLabel(this);
    view_->setObjectName(QStringLiteral("view"));
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Base);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(scroll_);
    render();
}

PictureWindow::~PictureWindow() = default;

void PictureWindow::showEvent(QShowEvent* event) {
    // The first time: as large as the picture, but within the screen's free
    // area (less room for the title bar), and centred in it; the picture
    // scrolls where it is larger.
    if (!placed_ && screen()) {
        placed_ = true;
        const QRect free = screen()->availableGeometry();
        const QSize frame(16, 48);
        const QSize wanted(picture_.layout.width + 40, picture_.layout.height + 80);
        const QSize size = wanted.boundedTo(free.size() - frame).expandedTo(minimumSizeHint());
        resize(size);
        move(free.left() + (free.width() - size.width() - frame.width()) / 2,
             free.top() + (free.height() - size.height() - frame.height()) / 2);
    }
    QDialog::showEvent(event);
}

void PictureWindow::setZoom(double zoom) {
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    if (zoom == zoom_) return;
    // The point in the middle of the view stays in the middle.
    double fx = (scroll_->horizontalScrollBar()->value() + scroll_->viewport()->width() / 2.0) / zoom_;
    double fy = (scroll_->verticalScrollBar()->value() + scroll_->viewport()->height() / 2.0) / zoom_;
    zoom_ = zoom;
    render();
    scroll_->horizontalScrollBar()->setValue(static_cast<int>(fx * zoom_ - scroll_->viewport()->width() / 2.0));
    scroll_->verticalScrollBar()->setValue(static_cast<int>(fy * zoom_ - scroll_->viewport()->height() / 2.0));
}

// Drawn again at every zoom, so lines and texts stay sharp.
void PictureWindow::render() {
    int width = std::max(1, static_cast<int>(picture_.layout.width * zoom_));
    int height = std::max(1, static_cast<int>(picture_.layout.height * zoom_));
    QImage image(width, height, QImage::Format_RGB32);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_RGB24, width, height,
                                            static_cast<int>(image.bytesPerLine())),
        cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, zoom_, zoom_);
    picture::drawPicture(cr, picture_);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    view_->setPixmap(QPixmap::fromImage(image));
    view_->resize(width, height);
}

bool PictureWindow::save() {
    QString path = pickSavePath ? pickSavePath() : QString();
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
    std::string error;
    if (!picture::savePicture(picture_, QFile::encodeName(path).toStdString(), error)) {
        QMessageBox::warning(this, QStringLiteral("Save picture"),
                             QStringLiteral("%1 could not be written: %2").arg(path, QString::fromStdString(error)));
        return false;
    }
    return true;
}

}  // namespace seqlens
