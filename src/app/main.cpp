#include "app/application.h"
#include "app/exitsignals.h"
#include "core/benchtrace.h"
#include "app/formservices.h"
#include "core/leakcheck.h"
#include "core/programfolders.h"
#include "app/tform1.h"
#include "settings/picturebox.h"

int main(int argc, char **argv)
{
    lirana::benchMark("exec");
    lirana::Application app(argc, argv);
    // Our own files are found from the executable's folder only, or from the
    // user's folder in its place when it cannot be written (installed).
    TForm1 form(lirana::realServices(
        lirana::programFoldersHere(QCoreApplication::applicationDirPath() + QLatin1Char('/'))));
    if (form.refused())
        return 0;
    lirana::benchMarkFirstPaint(form.Image1, "cover");
    // Ended from outside: as "e" and Yes, without the question. Every event
    // loop returns, a box's or a download's too, so the window closes as it
    // always does.
    lirana::ExitSignals exitSignals;
    QObject::connect(&exitSignals, &lirana::ExitSignals::received, &form, [&form] {
        form.close();
        QCoreApplication::exit(0);
    });
    form.showFirst();
    app.exec();
    lirana::checkLeaksNow();
    return 0;
}
