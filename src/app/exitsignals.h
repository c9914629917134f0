#pragma once
// A logout, a shutdown, kill or Ctrl+C in a terminal (SIGTERM, SIGHUP,
// SIGINT) ends the program as "e" and Yes would, without the question: the
// handler only writes to a pipe, and the window's event loop reads it, so
// the ending runs like any other event and every destructor runs (the
// unpacked song's folder goes with its own).

#include <QObject>

class QSocketNotifier;

namespace lirana {

class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject *parent = nullptr);
    // The signals get their default handling back.
    ~ExitSignals() override;

signals:
    void received(int signal);

private:
    void readPipe();

    int pipe_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace lirana
