// Control panel, cover picture and the setting files.

#include "app/tform1.h"

void TForm1::buildSettings() {}
void TForm1::loadSettings() {}
void TForm1::SpeedButton25Click() {}
void TForm1::Label58Click() {}
void TForm1::Panel5MouseDown() {}
void TForm1::SpeedButton32Click() {}
void TForm1::SpeedButton39Click() {}
void TForm1::Edit18MouseMove() {}
void TForm1::Edit22MouseMove() {}
