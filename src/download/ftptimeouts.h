#pragma once
// How long the FTP client waits for each step (see ftpclient.h).

#include "download/downloadconstants.h"

namespace lirana {

struct FtpTimeouts {
    int replyMs = download::kReplyTimeoutMs;             // each reply on the control connection
    int dataConnectMs = download::kDataConnectTimeoutMs; // the data connection opening, TLS included
    int dataIdleMs = download::kReplyTimeoutMs;          // the data connection staying silent
    int connectMs = download::kConnectTimeoutMs;         // opening the control connection
    int quitReplyMs = download::kQuitReplyTimeoutMs;     // the courtesy wait for QUIT's reply
};

} // namespace lirana
