#include "app/application.h"

#include "app/fonts.h"
#include "app/layout.h"
#include "playback/mpvvideopath.h"

#include <QHelpEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>
#include <clocale>

static void initResources() { Q_INIT_RESOURCE(resources); }

namespace lirana {

namespace {

// Tool-tips show as soon as the pointer rests on a control.
class LiranaStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// Tool-tips stay up for a fixed time, however long their text.
class ToolTipTimer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w->toolTip().isEmpty())
            return false;
        const auto *help = static_cast<QHelpEvent *>(e);
        QToolTip::showText(help->globalPos(), w->toolTip(), w, {}, layout::kToolTipHideMs);
        return true;
    }
};

// What must be set before QApplication starts, handing argc on to it.
// Qt's system locale, which its file lists use for dates and sizes, comes
// from the environment then.
int &beforeApplication(int &argc)
{
    // The video view moves between the main window and the singers' window:
    // with one family of shared OpenGL contexts it keeps its own context
    // (and mpv its renderer) across the move, and a second view can draw
    // the frame it renders.
    // Without OpenGL the shared context would only load a driver for nothing.
    if (openGLPossible())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // LC_ALL would outrank the categories below; the C library keeps its
    // character set from it.
    if (const QByteArray all = qgetenv("LC_ALL"); !all.isEmpty()) {
        qunsetenv("LC_ALL");
        if (!qEnvironmentVariableIsSet("LC_CTYPE"))
            qputenv("LC_CTYPE", all);
    }
    for (const char *category : {"LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES"})
        qputenv(category, kSystemLocaleName);
    return argc;
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(beforeApplication(argc), argv)
{
    initResources();
    installWindowFonts();
    // Window titles are shown as set, with nothing of the application's.
    setApplicationDisplayName(QString());
    setStyle(new LiranaStyle);
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, layout::kToolTipColor);
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    installEventFilter(new ToolTipTimer(this));
    // Qt's own boxes and choosers ("Yes", "Look in", month names, file
    // types) speak Spanish whatever the system's language, as the rest of the
    // program does.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QLatin1String(kQtTranslation),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    // libmpv refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace lirana
