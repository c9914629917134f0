// Downloads from the server: one file with progress, the catalogue, the samples.

#include "app/tform1.h"

#include "widgets/controls.h"
#include "core/errorreport.h"
#include "core/errors.h"
#include "app/layout.h"
#include "widgets/speedbutton.h"
#include "download/downloadconstants.h"
#include "download/downloadserver.h"
#include "download/fetch.h"
#include "download/progress.h"
#include "download/progressbar.h"
#include "download/windowpump.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace lirana;
namespace D = lirana::download;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Read at every use, so a corrected file serves without a restart.
DownloadServer downloadServer(const QString &programFolder)
{
    DownloadServer server = readDownloadServer(programFolder + text(D::kServerFile));
    if (!server.cafile.isEmpty() && QDir::isRelativePath(server.cafile))
        server.cafile = programFolder + server.cafile;
    return server;
}

} // namespace

void TForm1::buildDownload()
{
    Panel3 = new Panel(this);
    Panel3->setRaised(true);
    // Painted in the face colour, so the dark label text stands out.
    Panel3->setColor(D::kPanelFace);
    QPalette panelPalette = Panel3->palette();
    panelPalette.setColor(QPalette::WindowText, D::kPanelText);
    Panel3->setPalette(panelPalette);
    Panel3->setGeometry(D::kPanel3.left, D::kPanel3.top, D::kPanel3.width, D::kPanel3.height);
    setAnchors(Panel3, AnchorLeft | AnchorRight | AnchorBottom);
    Panel3->hide();

    Label3 = new QLabel(QStringLiteral("0%"), Panel3);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    placeLabel3();

    Barra = new ProgressBar(Panel3);
    Barra->setGeometry(D::kBarra.left, D::kBarra.top, D::kBarra.width, D::kBarra.height);
    Barra->setRange(0, 100);
    Barra->setValue(0);
    Barra->setTextVisible(false);

    Memo4 = new QPlainTextEdit(Panel3);
    Memo4->setGeometry(D::kMemo4.left, D::kMemo4.top, D::kMemo4.width, D::kMemo4.height);
    QPalette memoPalette = Memo4->palette();
    memoPalette.setColor(QPalette::Base, layout::kScrollBarColor);
    Memo4->setPalette(memoPalette);

    // On the cover screen, low and centred: the operator's place before the
    // game and after every download, and never over a song being sung.
    Button4 = new QPushButton(text(D::kButtonCaption), Panel2);
    Button4->setGeometry((Panel2->width() - D::kButton4Width) / 2,
                         Panel2->height() - D::kButton4Height - D::kButton4Bottom,
                         D::kButton4Width, D::kButton4Height);
    setAnchors(Button4, AnchorBottom);
    // The focus sink keeps the keyboard, so command characters still work.
    Button4->setFocusPolicy(Qt::NoFocus);
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
}

void TForm1::placeLabel3()
{
    Label3->adjustSize();
    if (Label3->width() <= D::kLabel3Right - D::kLabel3MinLeft) {
        Label3->move(D::kLabel3Right - Label3->width(), D::kLabel3Top);
        return;
    }
    // A byte count wider than the percentage's place goes on the bar, which
    // stays empty while the size is unknown.
    Label3->move(D::kBarra.left + D::kLabel3OnBarIndent, D::kLabel3Top);
    Label3->raise();
}

bool TForm1::inMediaFolder(const QString &name) const
{
    requireBareFileName(name);
    return QFileInfo::exists(QDir(services_.mediaFolder()).filePath(name));
}

void TForm1::FetchFile(const QString &name, const QString &remoteFolder)
{
    const DownloadServer server = downloadServer(services_.programFolder);
    FetchHooks hooks;
    hooks.sizeKnown = [this](qint64 size) { Barra->setMaximum(progressMaximum(size)); };
    hooks.work = [this](qint64 count) { FTPWork(count); };
    progressLabel_.clear();
    progressPosition_ = -1;
    // Every turn of the window brings the label up to the bar, so it
    // follows at the turns' pace whatever the pace of the data.
    const WindowPump::OnTurn follow([this] { paintProgress(); });
    fetchFile(server, remoteFolder, name, services_.mediaFolder(), hooks);
    WindowPump::pumpNow();
    Memo4->appendPlainText(name + text(D::kLogOk));
}

void TForm1::FTPWork(qint64 workCount)
{
    // Bar and label are brought up to date together at the window's next
    // turn, which follows each block when due: laying out the label costs
    // more than receiving a block, and a bar moved here would repaint at
    // once, many times a second on a fast link.
    const ProgressView view = progressView(workCount, Barra->maximum());
    progressPosition_ = view.position.value_or(-1);
    progressLabel_ = view.label;
}

void TForm1::paintProgress()
{
    if (progressPosition_ >= 0)
        Barra->setValue(progressPosition_);
    if (progressLabel_.isEmpty() || Label3->text() == progressLabel_)
        return;
    Label3->setText(progressLabel_);
    placeLabel3();
    // Only the panel changes; repainting the whole window would compose the
    // video area too, which software OpenGL makes dear.
    if (Barra->maximum() >= 1)
        Panel3->repaint();
}

void TForm1::runDownload(const char *heading, const std::function<void()> &fetches)
{
    bool waiting = false;
    // The whole run is one hold: Escape or a close request ends it, other
    // keys wait for its end.
    const InputHold hold;
    try {
        Panel2->hide();
        Panel3->show();
        Panel3->repaint();
        Memo4->clear();
        Memo4->appendPlainText(text(heading));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        waiting = true;
        fetches();
        QGuiApplication::restoreOverrideCursor();
        waiting = false;
        Panel3->hide();
        CargaPruebas();
        Panel2->show();
        Panel2->repaint();
    } catch (const std::exception &) {
        // A failed or cancelled download ends quietly: the cover coming back
        // is all the operator sees, and the entries after it wait for next time.
        if (waiting)
            QGuiApplication::restoreOverrideCursor();
        Panel3->hide();
        Panel2->show();
    }
}

void TForm1::Button4Click()
{
    services_.dialogs->message(this, text(D::kNotice));
    SpeedButton7->click();
}

void TForm1::SpeedButton7Click()
{
    runDownload(D::kCatalogueHeading, [this] {
        for (const char *entry : D::kCatalogue) {
            const QString name = text(entry);
            if (!inMediaFolder(name))
                FetchFile(name, text(D::kCatalogueFolder));
            Barra->setValue(0);
        }
    });
}

void TForm1::Timer4Timer()
{
    Timer4->stop();
    const QString marker = text(D::kCatalogue[D::kSampleMarker]);
    if (inMediaFolder(marker))
        return;
    // With no server to fetch from, Yes could only fail.
    if (downloadServer(services_.programFolder).host.isEmpty())
        return;
    if (!services_.dialogs->question(this, text(D::kSampleQuestion), text(D::kSampleCaption)))
        return;
    runDownload(D::kSampleHeading, [this, marker] {
        FetchFile(marker, text(D::kSampleFolder));
        Barra->setValue(0);
        FetchFile(text(D::kCatalogue[D::kSecondSample]), text(D::kSampleFolder));
        Barra->setValue(0);
    });
}
