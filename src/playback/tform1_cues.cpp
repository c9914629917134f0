// Sound cues over the video.

#include "app/tform1.h"

void TForm1::buildCues() {}
void TForm1::PlaySoundFile(const QString &) {}
void TForm1::SpeedButton9Click() {}
void TForm1::SpeedButton10Click() {}
void TForm1::SpeedButton13Click() {}
