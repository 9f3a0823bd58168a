// The program icon, drawn rather than loaded: a lens over a staff with a note,
// on the dialog's blue-grey. The same picture is installed as seqlens.svg.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace seqlens {

QPixmap programPixmap(int size);
QIcon programIcon();

}  // namespace seqlens
