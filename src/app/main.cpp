#include "app/application.h"
#include "core/benchtrace.h"
#include "app/formservices.h"
#include "core/leakcheck.h"
#include "app/tform1.h"
#include "settings/picturebox.h"

int main(int argc, char **argv)
{
    lirana::benchMark("exec");
    lirana::Application app(argc, argv);
    // Our own files are found from the executable's folder only.
    TForm1 form(lirana::realServices(QCoreApplication::applicationDirPath() + QLatin1Char('/')));
    if (form.refused())
        return 0;
    lirana::benchMarkFirstPaint(form.Image1, "cover");
    form.showFirst();
    app.exec();
    lirana::checkLeaksNow();
    return 0;
}
