#pragma once
// The 16 x 16 pictures of the control panel's two buttons, drawn rather than
// stored: a small landscape for the cover, a folder for the songs.

#include <QIcon>

namespace lirana {

QIcon coverButtonPicture();
QIcon folderButtonPicture();

} // namespace lirana
