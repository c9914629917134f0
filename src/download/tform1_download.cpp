// Downloads from the server: one file with progress, the catalogue, the samples.

#include "app/tform1.h"

#include <QTimer>

void TForm1::buildDownload() {}
void TForm1::FetchFile(const QString &, const QString &) {}
void TForm1::FTPWork(qint64) {}
void TForm1::Button4Click() {}
void TForm1::SpeedButton7Click() {}
void TForm1::Timer4Timer() { Timer4->stop(); }
