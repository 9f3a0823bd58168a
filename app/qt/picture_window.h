// The overview picture of a source in a window of its own: zoomed with the
// buttons or Ctrl and +, - and 0, scrolled, and saved as PNG, SVG or PDF.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "picture/picture.h"

class QLabel;
class QScrollArea;

namespace seqlens {

class CMidiSource;

class PictureWindow final : public QDialog {
    Q_OBJECT
public:
    // Draws the picture of `source` at once; the window keeps only the picture.
    explicit PictureWindow(CMidiSource& source, QWidget* parent = nullptr);
    ~PictureWindow() override;

    // Where "Save..." writes (a file picker unless replaced); empty to cancel.
    std::function<QString()> pickSavePath;

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void zoomIn() { setZoom(zoom_ * 1.25); }
    void zoomOut() { setZoom(zoom_ / 1.25); }
    // Writes the picture where pickSavePath says; false when it was not written.
    bool save();
    const picture::Picture& picture() const { return picture_; }
    // The picture as shown at the present zoom.
    const QLabel* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    picture::Picture picture_;
    double zoom_ = 1.0;
    QScrollArea* scroll_ = nullptr;
    QLabel* view_ = nullptr;
    bool placed_ = false;
};

}  // namespace seqlens
