// Playlist, transport commands, cover timer and title banner.

#include "app/tform1.h"

// Gives the form's playlist, test, timer and title handlers empty bodies: a call to one returns at
// once and changes no state. Starting and stopping songs is done by Transport, and the banner's
// text comes from bannerCaption.
void TForm1::buildPlayback() {}
void TForm1::SpeedButton1Click() {}
void TForm1::SpeedButton2Click() {}
void TForm1::SpeedButton11Click() {}
void TForm1::playTest(int) {}
void TForm1::SpeedButton14Click() {}
void TForm1::SpeedButton15Click() {}
void TForm1::SpeedButton16Click() {}
void TForm1::SpeedButton17Click() {}
void TForm1::SpeedButton19Click() {}
void TForm1::SpeedButton20Click() {}
void TForm1::SpeedButton21Click() {}
void TForm1::SpeedButton22Click() {}
void TForm1::SpeedButton23Click() {}
void TForm1::SpeedButton24Click() {}
void TForm1::SpeedButton5Click() {}
void TForm1::Timer3Timer() {}
void TForm1::FileListBox1DblClick() {}
void TForm1::CargaPruebas() {}
void TForm1::CargaTítulo() {}
